// The bulk of a Morsquet decode into buffers that have no slack behind them.
//
// The fast loop moves whole blocks, 32 bytes for a literal run and 8 for a
// match, past the end of what a run decodes. This entry point runs it only
// where every such block lies inside the caller's buffers, and leaves the
// items it cannot take that way, near the start of the output and near the
// ends of either buffer, to a byte-exact loop of the caller's.
#pragma once

#include <cstdint>

// Decodes whole items of src, starting with the item at src[in], whose
// output starts at dst[out], for as long as it can do so with block moves
// that stay inside both buffers; advances in and out past the items decoded.
//
// REQUIRES: in and out are an item boundary reached by decoding src from
// (0, 0); in <= src_size <= 2^31 - 1; out <= dst_capacity <= 2^30; src and dst
// do not overlap.
//
// PROMISES, however damaged the stream:
// - reads only src[0, src_size) and, for matches, dst[0, dst_capacity);
//   writes only dst[out, dst_capacity), where a block may pass the end of
//   the items decoded; allocates nothing;
// - returns false, with in and out at a damaged match token, when a match
//   would copy from before dst or from closer than 8 bytes back; the stream
//   is then damaged, whatever follows;
// - otherwise returns true with in and out at the item where it stopped,
//   which may be where it started: the caller decodes that item another way
//   and may call again. It stops before any item it cannot decode whole
//   inside both buffers, so it never reports running out of either.
//
// It may decode fewer items than it could; how many is a matter of speed,
// not of contract, and a faster loop may take over behind it.
bool morsquet_decompress_bulk(const uint8_t* src, uint32_t src_size, uint8_t* dst, uint32_t dst_capacity,
                              uint32_t& in, uint32_t& out);
