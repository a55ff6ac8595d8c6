// The decode loop both formats run, over a format's traits
// (trevalin/trevalin_decode_traits.h, morsquet/morsquet_decode_traits.h)
// and an edge policy.
//
// Almost all of a stream is decoded in stretches (decode/stretch_plan.h)
// whose only test is a match's distance. The items a stretch cannot take,
// the first 8 bytes of output, the last 32 stream bytes and the last
// output_room + most_decoded_per_stream_byte - 1 bytes below the limit, are
// careful items: read by the format's one item reader and tested in full.
//
// A format's traits give:
//   kLimits           the StretchLimits of its stretches;
//   kRunBlockBytes,   the blocks its stretches move for a run and a match,
//   kMatchBlockBytes  which the careful items move too where there is slack;
//   read_item         its item reader (DecodeItem);
//   stretch<kCheck, kSpan, FullRuns, Bits>  its stretch body, always inlined;
//   PortableBits      how the body cuts tokens and counts on the portable path
//                     (the AVX2 path's cuts: *_decode_bits_avx2.h).
//
// The edge policies: SlackEdges, as the driver lays its buffers (kSlackBytes
// behind the stream and behind the output limit), and ExactEdges, as the
// public API takes them (decode/exact_edges.h), where nothing is moved past
// either buffer's end.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/buffer_layout.h"
#include "common/codec.h"
#include "common/invariant.h"
#include "common/load_store.h"
#include "decode/block_moves.h"
#include "decode/decode_item.h"
#include "decode/decode_path.h"
#include "decode/full_run_chain.h"
#include "decode/stretch_plan.h"

// Every quantity the careful checks compare lies in [0, 2^31): the stream is
// below 2 GiB, the decoded data at most 1 GiB, distances below 2^21. So each
// check is a subtraction whose result goes negative exactly when the item is
// damaged, and OR-ing the results gives one sign test, one branch, per item.
inline constexpr uint32_t kMaxCheckedBytes = 0x7FFFFFFF;
static_assert(kMaxDecodedBytes <= kMaxCheckedBytes);

inline bool any_negative(uint32_t ored_differences) { return static_cast<int32_t>(ored_differences) < 0; }

// What a stretch tests of each match; the rest is made safe by its bounds.
enum class StretchCheck {
  // Nothing: for streams the encoder wrote, as in the benchmark. Only the
  // reference decode (reference/decode_unchecked.h) runs it.
  kTrusting,
  // 8 <= distance <= out. REQUIRES out >= 8: counting output positions
  // from decoded + 8 turns the two bounds into the single unsigned test
  // distance - 8 <= out - 8 (distances 0..7 wrap to the top of the range).
  kOverlapAndStart,
  // distance >= 8 alone. REQUIRES out >= the format's largest distance: no
  // token can then reach before the output's start, and one compare with a
  // constant is all a match costs.
  kOverlapOnly,
};

// Where a stretch runs: below the largest distance (the window stretches)
// or from it on (the far ones). A format may shape its body by it.
enum class StretchSpan { kWindow, kFar };

#if QUELVORAN_DECODE_HAS_AVX2_PATH
// The format's stretch on the AVX2 path: the same bytes, the same damage
// caught, the same in and out on return. Each one used is defined by
// QUELVORAN_DEFINE_AVX2_STRETCH (decode/avx2_stretch.h) in a file compiled
// for nothing but the target attributes, and declared beside its traits by
// QUELVORAN_DECLARE_AVX2_STRETCH. REQUIRES: decode_path_available(kAvx2).
template <class Format, StretchCheck kCheck, StretchSpan kSpan>
bool avx2_stretch(const uint8_t* stream, uint8_t* decoded, uint32_t in_end, RunChainEnds chain, uint32_t& in,
                  uint32_t& out);

#define QUELVORAN_DECLARE_AVX2_STRETCH(Format, kCheck, kSpan)                                              \
  template <>                                                                                              \
  bool avx2_stretch<Format, kCheck, kSpan>(const uint8_t* stream, uint8_t* decoded, uint32_t in_end,      \
                                           RunChainEnds chain, uint32_t& in, uint32_t& out)
#else
#define QUELVORAN_DECLARE_AVX2_STRETCH(Format, kCheck, kSpan) static_assert(true)
#endif

// The stretch of the active decode path.
template <class Format, StretchCheck kCheck, StretchSpan kSpan>
inline bool dispatched_stretch(const uint8_t* stream, uint8_t* decoded, uint32_t in_end, RunChainEnds chain,
                               uint32_t& in, uint32_t& out) {
#if QUELVORAN_DECODE_HAS_AVX2_PATH
  if (active_decode_path() == DecodePath::kAvx2) {
    return avx2_stretch<Format, kCheck, kSpan>(stream, decoded, in_end, chain, in, out);
  }
#endif
  return Format::template stretch<kCheck, kSpan, PortableFullRuns, typename Format::PortableBits>(stream, decoded,
                                                                                                 in_end, chain, in, out);
}

// Decodes from (in, out) in stretches, on the active decode path, while an
// item can start below in_end and the room below output_limit allows; stops
// at an item boundary with the rest left to careful items. Returns false on
// a bad distance. Every block it moves lies in stream[0, in_end + 33) and
// decoded[0, output_limit), so the caller needs no slack behind either
// when in_end <= stream size - 32.
// REQUIRES: out >= 8; in and out at an item boundary; in_end, output_limit
// at most kMaxCheckedBytes.
template <class Format>
inline bool decode_stretches(const uint8_t* stream, uint32_t in_end, uint8_t* decoded, uint32_t output_limit,
                             uint32_t& in, uint32_t& out) {
  QUELVORAN_REQUIRE(out >= kShortestDistance && in_end <= kMaxCheckedBytes && output_limit <= kMaxCheckedBytes);
  return decode_in_stretches<Format::kLimits, dispatched_stretch<Format, StretchCheck::kOverlapAndStart, StretchSpan::kWindow>,
                             dispatched_stretch<Format, StretchCheck::kOverlapOnly, StretchSpan::kFar>>(
      stream, in_end, decoded, output_limit, in, out);
}

// Where the stretches stop in a stream of stream_size bytes: an item starting
// below stream_size - 32 ends inside the stream (a run takes at most 32
// bytes), and a run's block read, stream[in + 1, in + 33), stays inside it
// too. The same hand-over serves both edge policies.
template <class Format>
inline uint32_t stretches_stream_end(uint32_t stream_size) {
  return stream_size > Format::kRunBlockBytes ? stream_size - Format::kRunBlockBytes : 0;
}

// The careful items' copies where the buffers have slack: the blocks the
// stretches move, a run's kRunBlockBytes and a match's kMatchBlockBytes in
// 8-byte moves that each read before they write (with a distance of at
// least 8, a byte-wise back-reference).
struct SlackEdges {
  template <class Format>
  static void copy_item(const uint8_t* stream, uint32_t in, uint8_t* decoded, uint32_t out, const DecodeItem& item) {
    static_assert(Format::kRunBlockBytes == kRunBlockBytes);
    if (item.is_match) {
      uint8_t* const op = decoded + out;
      for (uint32_t done = 0; done < Format::kMatchBlockBytes; done += 8) {
        store64(op + done, load64(op + done - item.distance));
      }
    } else {
      copy_run_block(decoded + out, stream + in + 1);
    }
  }
};

// The careful items' copies where the buffers end with the data: exactly the
// item's own bytes, the match in 8-byte moves as above.
struct ExactEdges {
  template <class Format>
  static void copy_item(const uint8_t* stream, uint32_t in, uint8_t* decoded, uint32_t out, const DecodeItem& item) {
    if (item.is_match) {
      for (uint32_t done = 0; done < item.decoded_bytes; done += 8) {
        store64(decoded + out + done, load64(decoded + out + done - item.distance));
      }
    } else if (item.decoded_bytes > 0) {
      std::memcpy(decoded + out, stream + in + 1, item.decoded_bytes);
    }
  }
};

// Decodes the item at stream[in] with every check: it ends inside the
// stream, a match copies from 8 to out bytes back, and the output stays
// within output_limit. Advances in and out, or returns false for a damaged
// item, leaving them unchanged.
// REQUIRES: in < stream_size <= kMaxCheckedBytes; out <= output_limit <= kMaxDecodedBytes.
template <class Format, class Edges>
inline bool decode_careful_item(const uint8_t* stream, uint32_t stream_size, uint8_t* decoded, uint32_t output_limit,
                                uint32_t& in, uint32_t& out) {
  QUELVORAN_REQUIRE(in < stream_size && stream_size <= kMaxCheckedBytes);
  QUELVORAN_REQUIRE(out <= output_limit && output_limit <= kMaxDecodedBytes);
  DecodeItem item;
  if (!Format::read_item(stream, stream_size, in, item)) return false;
  const uint32_t room_left_after = output_limit - out - item.decoded_bytes;
  // At least 8 back, so the moves never read a byte not yet written, and no
  // further back than the decoded start.
  const uint32_t source_tests = item.is_match ? (out - item.distance) | (item.distance - kShortestDistance) : 0;
  if (any_negative(room_left_after | source_tests)) return false;
  Edges::template copy_item<Format>(stream, in, decoded, out, item);
  out += item.decoded_bytes;
  in += item.stream_bytes;
  return true;
}

// Decodes stream[0, stream_size) into decoded and returns the decoded
// length, or kDamagedStream for a stream that would read past its end, refer
// before the decoded start or closer than 8 bytes back, or decode past
// output_limit.
// REQUIRES: stream has kSlackBytes readable bytes after stream_size; decoded
// holds output_limit + kSlackBytes bytes; stream_size <= kMaxCheckedBytes;
// output_limit <= kMaxDecodedBytes.
template <class Format>
inline uint32_t decode_with_slack(const uint8_t* stream, uint32_t stream_size, uint8_t* decoded,
                                  uint32_t output_limit) {
  QUELVORAN_REQUIRE(stream_size <= kMaxCheckedBytes && output_limit <= kMaxDecodedBytes);
  uint32_t in = 0;
  uint32_t out = 0;
  while (in < stream_size && out < kShortestDistance) {
    if (!decode_careful_item<Format, SlackEdges>(stream, stream_size, decoded, output_limit, in, out)) {
      return kDamagedStream;
    }
  }
  if (out >= kShortestDistance &&
      !decode_stretches<Format>(stream, stretches_stream_end<Format>(stream_size), decoded, output_limit, in, out)) {
    return kDamagedStream;
  }
  while (in < stream_size) {
    if (!decode_careful_item<Format, SlackEdges>(stream, stream_size, decoded, output_limit, in, out)) {
      return kDamagedStream;
    }
  }
  return out;
}

// The entry both decoders' *_decompress_limited are: no stream of 2 GiB or
// more can be written, and no decoded data beyond 1 GiB; keeping both in
// range is what lets the checks be plain sign tests. A longer stream is
// refused before a byte of it is read.
template <class Format>
inline uint32_t decompress_limited(const uint8_t* stream, uint32_t stream_size, uint8_t* decoded,
                                   uint32_t output_limit) {
  if (stream_size > kMaxCheckedBytes) return kDamagedStream;
  if (output_limit > kMaxDecodedBytes) output_limit = kMaxDecodedBytes;
  return decode_with_slack<Format>(stream, stream_size, decoded, output_limit);
}
