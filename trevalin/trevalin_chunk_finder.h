// A Trevalin match finder that answers a chunk of positions at a time: the
// same TrevalinMatch as trevalin_find_match_literal at every position, from
// small tables that stay in the second-level cache instead of one index of
// the whole window far larger than the caches.
//
// Why batches. The answer at x depends only on x and the input, not on the
// parse, so the answers of a chunk [a, b) of positions can all be worked out
// before the encoder reaches them, and the encoder just reads the ones it
// visits. A chunk's elements are the positions q in [max(0, a - window), b):
// the window of a and the chunk itself, every occurrence any x in [a, b) can
// see.
//
// How. The elements are split into partitions by the top bits of the seeded
// hash of their 8 bytes (one counting pass, one stable scatter pass, so each
// partition lists its positions in increasing order). Every occurrence of a
// key lies in its key's partition, and so does every occurrence of a 16-byte
// key, whose first 8 bytes pick the partition. A partition is then walked in
// order with two tables that fit the cache, one of 8-byte keys and one of
// 16-byte keys; per key they keep the newest element so far (the tail) and,
// per tier (short, mid, full), a pointer into the key's occurrences moved
// only forward, as the tier starts only grow. At a query element x:
// - the newest occurrence that ends at or before x is the tail or one of at
//   most 7 (16-byte keys: 15) elements before it, all closer than 8 (16);
// - the tier is the nearest one whose start lies at or before the newest
//   8-byte occurrence (the nearest tier holding the 8 bytes at all: tiers
//   share their end);
// - the near tier (31 bytes) is compared start by start; otherwise the
//   tier's pointer walks to the first occurrence at or after the tier start:
//   the leftmost 8-byte occurrence, or, where the tier holds the 16 bytes
//   too, the leftmost 16-byte one.
// Each answer is kept as its token value in an array indexed by x - a.
//
// Skewed partitions. A partition with more elements than a table takes is
// split again by further hash bits; the hash of 8 bytes is a bijection, so
// splitting ends at lists of one 8-byte key, whose occurrences are the list
// itself (no table). Such a list may still hold many 16-byte keys (one
// 8-byte prefix, many different next 8 bytes): its 16-byte pass is split by
// a hash of the next 8 bytes in turn, down to lists that fit the 16-byte
// table or hold one 16-byte key. A split moves the list's largest part up
// in place and the others through a scratch of fixed size; should those be
// more than it holds (two or more keys of many occurrences sharing a list),
// the parts are made in place by swaps and each sorted back into order.
//
// Worst case per position: the elements of a chunk are (window + chunk) /
// chunk, at most 1.27 times its positions (an input of up to 7.5 MiB takes
// one chunk with no window before it); each element is hashed twice,
// scattered once and walked once (a probe run in each table, expected O(1)
// at a load of at most one half, seeded per run), plus at most 7 + 15 steps
// back and, over the chunk, at most one forward step per element and tier;
// a skewed list adds one split pass per 8 hash bits (at most 8 + 8), and a
// split past the scratch a sort of each part, O(log n) steps per element.
// The near tier adds at most 16 + 24 comparisons.
//
// Where the time goes (4 MiB of source text, 4.2 M elements, about 200 ms):
// the walk ~80% (the 16-byte table a third of it), the count and scatter
// passes ~10%, the encode loop the rest. The tables are not cleared for
// each list: a slot is stamped with its list's number, and a stamp of an
// earlier list reads as empty (clearing them per list, up to 448 KiB for
// 4,096 elements, cost 2-4% on text and ~10% on random data). A walk
// step costs the element's input line from the third-level cache (fetched
// 16 elements ahead) and two probes in the second-level cache; a match's
// answer, a line of its own far from the others, is stored after the walk
// of its list, in a loop that fetches the lines ahead (stored in the walk,
// even fetched ahead, ~5-20% slower; unfetched, 20% slower still). The
// table slots of the element 4 ahead are fetched too (within noise while
// every list cleared its tables first; 2-8% faster on text since). 512 or
// 1,024 elements per partition instead of 2,048, and 8 or 32 elements of
// look-ahead measured within noise.
// Counted with a simulator on the same input, the walk ran about 150
// instructions and 1.5 mispredicted branches per element (185 and 1.8
// since the slot fetches and the stamps, which run faster all the same);
// about half of the mispredictions are the exits of the two tables' probe
// loops (new key or not, 16-byte record new or not), the rest spread over
// the tier and link walks.
// Not paying, measured side by side (median of 15-31 alternating runs):
// the 8-byte links made first in a walk of their own with no branch on a
// new key, the answer walk then reading them from arrays (2-9% slower:
// the second walk costs more than the mispredictions it spares); the
// probe loops' two exit tests folded into one, the tier pointers' first
// two steps taken as masks, tables of 1.5 instead of 2 slots per element,
// and fetching the answer lines 32, 64 or 128 stores ahead instead of 16
// (within noise). Measured later, best of 7-11 alternating runs on two
// cores with the order swapped: every element entering both tables in one
// step of selects, new key or not, with no branch on a second occurrence
// (9-11% slower on text, 41% on random data: probing and inserting the
// 16-byte key of every new 8-byte key costs some 60 instructions per
// element, more than the mispredictions it spares, and the 16-byte probe's
// exit then mispredicts as often); the 8-byte probe's exit as one test of
// a masked key difference, one branch in the object code (up to 6% slower;
// the novelty then mispredicts at the next branch instead); the tier
// picked by selects, a sixth fewer simulated mispredictions (within noise,
// unicode 3% slower); a match's answer stored as one 4-byte read-modify-
// write instead of a 2- and a 1-byte store (2-6% slower); 1.5 slots per
// element once the tables were no longer cleared per list (1-6% slower).
// Grouping keys by sorting instead of probing tables (the 8-byte hash is a
// bijection, so a leaf sorted by hash and index lines up each key's
// occurrences in order), best of 5 alternating runs, two cores with the
// order swapped, streams identical: the leaf sorted (a radix pass on 12 bits
// below the partition's, insertion steps) and each key walked as a list of
// one key, its 16-byte answers found by stepping from the 8-byte answer's
// occurrence to the first with the same next 8 bytes (a key past 8 steps an
// element sorted by them instead): source-medium 0.91 and 0.93, unicode 0.88
// and 0.91, dict 1.00 and 0.99, binary 0.98 and 0.99, random 1.01 and 0.99.
// Without the 16-byte answers (streams wrong) the sorted leaf ran 1.19 and
// 1.15 of this walk, but this walk without its 16-byte table ran 1.40 and
// 1.30 (38 against 27 MB/s on source text): the table groups 8-byte keys
// faster than the sort, and the 16-byte keys take 28% of the program's time.
// For those alone, with the 8-byte table kept (3 interleaved runs): the
// repeated keys' elements sorted by (8-byte slot, hash of the next 8 bytes,
// index), two radix passes, 0.81 on source and 0.77 on unicode text; the
// step from the 8-byte answer along the 8-byte links (7.7 steps a query on
// source text) 0.78 on text, 0.83 dict, 0.90 binary, 1.04 random.
// On the 64 MiB files, chunks of 7.5 Mi positions walk 80 Mi elements
// instead of the 94 Mi of 4 Mi chunks, but an element costs about 8% more
// (the chunk's input and answers, 9.5 and 22.5 MiB, no longer fit the
// third-level cache beside the other cores' work): the program 2-10%
// faster, not 15%; inputs of 5-6 MB, one chunk instead of two, 20%. On a
// host with half that cache (16 MiB), chunks of 4 Mi, 6 Mi and 7.5 Mi
// positions measured alike (to lz4hc 9 in the same process, two runs of the
// three in turn: source-large 0.51-0.53 with each; binary-large 0.61-0.64
// with 4 Mi and 7.5 Mi, 0.64-0.66 with 6 Mi). The scatter into 8,192
// partitions costs per element what it did into 4,096
// (3.8 ns; and no faster with the elements gathered 8 or 16 to a partition
// in the leaf tables and copied out a group at a time: the program at 0.94-
// 0.96 of its speed on the 4 MiB text and binary files, 0.94 and 0.98 on
// random data; nor with the fill point of the element 8, 16 or 32 ahead
// fetched for writing: 0.79-0.94, 0.82-0.94, 1.00-1.01; fetching the line
// each partition fills next pays a little, 1-5% on the 4 MiB files),
// and the walk of ~1,200 elements per partition beats ~2,400
// (4,096 partitions) by 4-6%; 16,384 of ~600 measured 1.009 and 0.969 of
// the time, within noise. Not paying there: the answers of the lists
// walked whole written over their own query elements and gathered
// afterwards in position order, so that the walk stores none at random (the
// walk 10% faster, the gather, a pass like the scatter at 5 ns a position,
// takes it back: 0.97 and 1.02 of the time on the two files). Untried in
// the product: chunks of equal size (two of 4 MB for 8 MB, nine of 7.1 Mi
// for 64 MiB: as many elements, a smaller footprint), 0.95-0.98 of the
// finder's time on 8 MB but 1.005 and 1.036 on the 64 MiB files (medians of
// 5 pairs), and the chunk edges would no longer lie at fixed places. A split
// past the scratch costs: 16 MiB of an 8-byte key and one varying byte (the
// key's list in a chunk about 1.1 M elements of 256 16-byte keys) encodes
// 15% slower than with a scratch as long as the elements (12.5 against 14.7
// MB/s), and fetching the bytes of the element each part gives up next, to
// overlap the swap chain's misses, measured within noise.
// What each part of the walk costs, the finder alone on the 4 MiB Unicode
// and source texts with parts left out (streams wrong), best of 15 runs of
// each form alternating: the 8-byte table and links with no answers, 11-13
// ns a position; the 8-byte answers add 7-9 ns and their stores 2-6; the
// 16-byte table and links 9-10 ns more, and the 16-byte answers 3-4. Beside
// LZ4_compress_HC level 9 in the same process, the 8-byte side alone, with
// its answers, runs at 0.84-0.88 of its speed on the Unicode text and 1.2-1.3
// on the source text; the whole finder at 0.56-0.58 and 0.86-0.87. On
// source-large the finder without any 16-byte key runs at 0.79-0.84.
// Also not paying: each element's position beside its key's next element in
// one array, so that a tier pointer's step is one load where it was a load
// of the link and then of the position it names (0.97-1.02 on the 4 MiB
// text and binary files, 0.95 on random data, where every element now
// stores its position once more; best of 30 alternating on two cores).
// Nor the answers kept in the walk's order: a leaf's matches in its first
// slots, a bit per position marking them, and the encoder reading them
// through a cursor per partition that steps past the matches it skips (the
// lists that split kept these answers). The finder alone ran 1.04-1.14 of
// this one, but the encoder must hash every skipped match's position to find
// its partition: source 1.06, binary 1.03, dict 1.02, Unicode text 0.98,
// random data 0.99 (best of 24 alternating), for 1 MiB more workspace.
//
// Workspace: fixed, sized by the window and the chunk, not by the input:
// 67,043,392 bytes (answers 22.5 MiB, elements 38 MiB, scratch 2.8 MiB).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/load_store.h"
#include "common/match_index.h"
#include "trevalin/trevalin_format.h"
#include "trevalin/trevalin_match.h"

// Positions answered per chunk: the inputs of up to 7.5 MiB take one chunk,
// and longer ones walk about 1.27 elements per position (a chunk and its
// window), not the 1.5 of 4 MiB chunks.
inline constexpr uint32_t kTrevalinChunkPositions = 15u << 19;
// The most elements one chunk takes: its window and itself.
inline constexpr uint32_t kTrevalinChunkElements = kTrevalinWindowBytes + kTrevalinChunkPositions;
// An answer is the token value of the match at x, 0 for none: 24 bits.
inline constexpr uint32_t kTrevalinAnswerBytes = 3;
// The scratch that splits a skewed list: it takes all the list's parts but
// the largest, and a list whose other parts are more is split in place.
inline constexpr uint32_t kTrevalinChunkScratchElements = 720u << 10;
// The tables and links of the list being walked, then the partition counts.
inline constexpr uint64_t kTrevalinChunkLeafBytes = 576u << 10;
inline constexpr uint64_t kTrevalinChunkCountsBytes = 64u << 10;

// Workspace, from a cache line on: the answers, the elements, the scratch,
// the tables. An input shorter than a chunk, or than a chunk and its window,
// needs fewer answers and elements, and no more scratch than elements.
struct TrevalinChunkLayout {
  uint64_t order;
  uint64_t scratch;
  uint64_t table;
  uint64_t counts;
  uint64_t used;
};

inline constexpr TrevalinChunkLayout trevalin_chunk_layout(uint32_t input_size) {
  const uint32_t positions = std::min(std::max(input_size, 1u), kTrevalinChunkPositions);
  const uint32_t elements = std::min(std::max(input_size, 1u), kTrevalinChunkElements);
  TrevalinChunkLayout l{};
  l.order = match_index_round_up(kTrevalinAnswerBytes * uint64_t{positions});
  l.scratch = l.order + match_index_round_up(4 * uint64_t{elements});
  l.table = l.scratch + match_index_round_up(4 * uint64_t{std::min(elements, kTrevalinChunkScratchElements)});
  l.counts = l.table + kTrevalinChunkLeafBytes;
  l.used = l.counts + kTrevalinChunkCountsBytes + kMatchIndexAlign;
  return l;
}

// The workspace a finder for input_size bytes touches, from its start.
inline constexpr uint64_t trevalin_chunk_used_bytes(uint32_t input_size) {
  return trevalin_chunk_layout(input_size).used;
}
static_assert(trevalin_chunk_used_bytes(UINT32_MAX) <= uint64_t{64} << 20);

// The answer at index i of the answers: 4 bytes loaded and cut to 3. The
// byte after the last answer lies in the workspace still (the elements
// follow), and a 3-byte copy into a word compiled to two narrow stores and
// a wide load of the stack, which the store buffer cannot forward: a stall
// at every search, a quarter of the encoder's time on random data.
inline uint32_t trevalin_answer_at(const uint8_t* answers, size_t i) {
  return load32(answers + kTrevalinAnswerBytes * i) & ((1u << (8 * kTrevalinAnswerBytes)) - 1);
}

struct TrevalinChunkFinder {
  uint8_t* answers;   // [x - chunk_begin] for x in [chunk_begin, chunk_end)
  uint32_t* order;    // the elements, partition by partition
  uint32_t* scratch;  // for splitting a list
  uint32_t scratch_elements;
  uint8_t* table;
  uint32_t* counts;
  uint64_t seed;
  uint32_t query_end;        // positions at or after it are never searched
  uint32_t chunk_positions;  // at most kTrevalinChunkPositions
  uint32_t chunk_begin;
  uint32_t chunk_end;
};

// A finder for one encoder run. workspace: trevalin_chunk_used_bytes(input_size).
// Tests pass shorter chunks, to put chunk edges into short inputs, and a
// shorter scratch, to split short lists in place.
// REQUIRES: 0 < chunk_positions <= kTrevalinChunkPositions,
// scratch_elements <= kTrevalinChunkScratchElements.
TrevalinChunkFinder trevalin_chunk_finder_start(uint8_t* workspace, uint32_t input_size,
                                                uint32_t chunk_positions = kTrevalinChunkPositions,
                                                uint32_t scratch_elements = kTrevalinChunkScratchElements);

// Works out the answers of the chunk that begins at position.
void trevalin_chunk_answer(TrevalinChunkFinder& finder, const uint8_t* input, uint32_t position);

// REQUIRES: as trevalin_find_match_literal; calls with one finder come at
// increasing positions of the same input.
inline TrevalinMatch trevalin_find_match_chunked(TrevalinChunkFinder& finder, const uint8_t* input,
                                                 uint32_t position) {
  if (position >= finder.chunk_end) trevalin_chunk_answer(finder, input, position);
  const uint32_t v = trevalin_answer_at(finder.answers, position - finder.chunk_begin);
  if (v == 0) return {0, 0, 0};
  return {(v & kTrevalinLongMatchBit) != 0 ? kTrevalinLongMatchBytes : kTrevalinShortMatchBytes,
          v & kTrevalinTagMask, v >> kTrevalinDistanceShift};
}
