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
// see. How a chunk is answered, and the bound per position:
// trevalin/trevalin_chunk_finder.cpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/invariant.h"
#include "common/load_store.h"
#include "common/match_index.h"
#include "trevalin/trevalin_format.h"
#include "trevalin/trevalin_match.h"

// Positions answered per chunk: the inputs of up to 7.5 MiB take one chunk,
// and longer ones walk about 1.27 elements per position (a chunk and its
// window), not the 1.5 of 4 MiB chunks: the 64 MiB files 2-10% faster than
// with 4 Mi (quelvoran-bench --engines trevalin source-large binary-large).
inline constexpr uint32_t kTrevalinChunkPositions = 15u << 19;
// The most elements one chunk takes: its window and itself.
inline constexpr uint32_t kTrevalinChunkElements = kTrevalinWindowBytes + kTrevalinChunkPositions;
// An answer is the token value of the match at x, 0 for none: 24 bits.
inline constexpr uint32_t kTrevalinAnswerBytes = 3;
// The scratch that splits a skewed list: it takes all the list's parts but
// the largest, and a list whose other parts are more is split in place. Not
// as long as the elements, so that the workspace fits 64 MiB: 16 MiB of one
// 8-byte key and one varying byte encode 15% slower for it.
inline constexpr uint32_t kTrevalinChunkScratchElements = 720u << 10;
// The tables and links of the list being walked, then the partition counts.
inline constexpr uint64_t kTrevalinChunkLeafBytes = 576u << 10;
inline constexpr uint64_t kTrevalinChunkCountsBytes = 64u << 10;

// Workspace, from a cache line on: the answers, the elements, the scratch,
// the tables. Fixed, sized by the window and the chunk, not by the input:
// 67,043,392 bytes at most (answers 22.5 MiB, elements 38 MiB, scratch
// 2.8 MiB). An input shorter than a chunk, or than a chunk and its window,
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
// at every search, a quarter of the encoder's time on random data
// (quelvoran-bench --engines trevalin random-medium).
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
  QUELVORAN_REQUIRE(position < finder.query_end);
  QUELVORAN_REQUIRE(position >= finder.chunk_begin);
  if (position >= finder.chunk_end) trevalin_chunk_answer(finder, input, position);
  const uint32_t v = trevalin_answer_at(finder.answers, position - finder.chunk_begin);
  if (v == 0) return {0, 0, 0};
  const TrevalinMatch match{(v & kTrevalinLongMatchBit) != 0 ? kTrevalinLongMatchBytes : kTrevalinShortMatchBytes,
                            v & kTrevalinTagMask, v >> kTrevalinDistanceShift};
  // An answer is an occurrence of the needle that ends at or before it.
  QUELVORAN_REQUIRE(match.distance >= match.length && match.distance <= position);
  QUELVORAN_REQUIRE(load64(input + position - match.distance) == load64(input + position) &&
                    (match.length == kTrevalinShortMatchBytes ||
                     load64(input + position - match.distance + 8) == load64(input + position + 8)));
  return match;
}

// The most partitions a chunk is split into.
inline constexpr uint32_t kTrevalinMostPartitions = 1u << 13;

// Answering one chunk with several threads: the steps of
// trevalin_chunk_answer, each over a share of the chunk, into the same
// arrays. The counts and fill points of shares taken in position order give
// the order one count gives, and the partitions are solved apart, each
// from its own list, so the answers are those of trevalin_chunk_answer.
struct TrevalinChunkPlan {
  uint32_t begin;  // the first position answered
  uint32_t end;    // one past the last
  uint32_t first;  // the first element: begin's window base
  uint32_t bits;   // the partitions are 2^bits
};

// The plan for positions [begin, end). REQUIRES: begin < end and the
// elements fit the elements' array (end - window base <= kTrevalinChunkElements).
TrevalinChunkPlan trevalin_chunk_plan(uint32_t begin, uint32_t end);

// Elements [from, to) counted per partition into counts[0, 2^bits).
void trevalin_chunk_count(const uint8_t* input, uint64_t seed, const TrevalinChunkPlan& plan, uint32_t from,
                          uint32_t to, uint32_t* counts);

// Elements [from, to) stored in order, partition p's at fill[p] on, fill[p]
// moved past them. The fill points of a later share start past an earlier
// share's, partition by partition.
void trevalin_chunk_scatter(const uint8_t* input, uint64_t seed, const TrevalinChunkPlan& plan, uint32_t from,
                            uint32_t to, uint32_t* fill, uint32_t* order);

// What one thread solves partitions with: its own scratch and tables.
// leaf_epoch starts as trevalin_chunk_fresh_epoch() for each chunk.
struct TrevalinSolveScratch {
  uint32_t* scratch;
  uint32_t scratch_elements;  // at most kTrevalinChunkScratchElements
  uint8_t* table;             // kTrevalinChunkLeafBytes, on a cache line
  uint32_t leaf_epoch;
};

uint32_t trevalin_chunk_fresh_epoch();

// Answers the positions of partitions [p_from, p_to) into answers (indexed by
// position - plan.begin, cleared before), but for those of skip_elements or
// more. Partition p's list is order[ends[p - 1], ends[p]) (from 0 for
// p = 0), and is reordered in place.
void trevalin_chunk_solve(const uint8_t* input, uint64_t seed, const TrevalinChunkPlan& plan, uint32_t* order,
                          const uint32_t* ends, uint32_t p_from, uint32_t p_to, uint8_t* answers,
                          TrevalinSolveScratch& scratch, uint32_t skip_elements = UINT32_MAX);

// A list to solve apart from the others: a partition, whose elements share
// the top `used` bits of their 8-byte hash (used = plan.bits), or a part of
// a split of one. sixteen: a part of the 16-byte pass over a list of one
// 8-byte key (its 8-byte answers stored), whose next 8 bytes share the top
// `used` bits of their hash.
struct TrevalinChunkList {
  uint32_t* list;
  uint32_t elements;
  uint32_t used;
  bool sixteen;
};

// Where a solve hands on the parts of its splits of at least `elements`
// elements, to be solved apart (by any thread, with its own scratch, once
// take returns: the part is not touched here again), and its lists of one
// 8-byte key of at least one_key_elements: the taker answers their 8-byte
// pass, in pieces by trevalin_chunk_answer_one_key, and then solves them as
// {list, elements, 0, sixteen}.
struct TrevalinHandOn {
  void (*take)(void* context, const TrevalinChunkList& part);
  void (*take_one_key)(void* context, const TrevalinChunkList& list);
  void* context;
  uint32_t elements;
  uint32_t one_key_elements;
};

// The 8-byte answers of elements [from, to) of a list of one 8-byte key:
// pieces of one list, answered side by side, answer as one walk over it.
void trevalin_chunk_answer_one_key(const uint8_t* input, uint64_t seed, const TrevalinChunkPlan& plan,
                                   const TrevalinChunkList& list, uint32_t from, uint32_t to, uint8_t* answers);

// Answers the positions of list, as trevalin_chunk_solve its partition.
void trevalin_chunk_solve_list(const uint8_t* input, uint64_t seed, const TrevalinChunkPlan& plan,
                               const TrevalinChunkList& list, uint8_t* answers, TrevalinSolveScratch& scratch,
                               const TrevalinHandOn& hand_on);
