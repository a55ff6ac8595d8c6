// The workspace of the Morsquet encoder that answers segments of positions
// with a team of threads (morsquet/morsquet_compress_threaded.cpp): a ring
// of answer slots, one segment each, then each member's window index.
#pragma once

#include <cstdint>

#include "common/codec.h"
#include "common/match_index.h"
#include "morsquet/morsquet_workspace.h"

// The most positions one member answers from one start of its index, which
// first takes in the 65,535 positions before them: at 2 Mi the start costs
// about 3% and the ring holds 8 MiB of answers per member
// (docs/perf/parallel-encode.md).
inline constexpr uint32_t kMorsquetSegmentPositions = 2u << 20;
// The shortest segment: a match never passes one over.
inline constexpr uint32_t kMorsquetSegmentFewestPositions = 64;
// The fewest positions a member is given: below it the warm-up costs more
// than the member saves. Shorter inputs use fewer members.
inline constexpr uint32_t kMorsquetSegmentMinPositions = 512u << 10;
// Where every member has more than two segments, the last ones are what is
// left over kMorsquetTailShares times the members, once that is shorter
// than the longest segment, but no shorter than the longest over
// kMorsquetShortestShare: the members end near one another.
inline constexpr uint32_t kMorsquetTailShares = 2;
inline constexpr uint32_t kMorsquetShortestShare = 8;
// Answer slots per member: segments may be answered this far ahead of the
// parse, so that no member waits on the slowest segment or on the parse.
inline constexpr uint32_t kMorsquetSlotsPerMember = 2;
// An answer is a distance, 0 for none.
inline constexpr uint32_t kMorsquetAnswerBytes = 2;

struct MorsquetThreadedLayout {
  uint64_t answers;  // slot s at answers + s * kMorsquetAnswerBytes * kMorsquetSegmentPositions
  uint32_t slots;
  uint64_t members;  // member m's index at members + m * kMorsquetWorkspaceBytes
  uint64_t used;
};

inline constexpr MorsquetThreadedLayout morsquet_threaded_layout(uint32_t members) {
  MorsquetThreadedLayout l{};
  l.slots = kMorsquetSlotsPerMember * members;
  l.answers = 0;
  l.members = match_index_round_up(uint64_t{kMorsquetAnswerBytes} * kMorsquetSegmentPositions * l.slots);
  l.used = l.members + uint64_t{members} * kMorsquetWorkspaceBytes + kMatchIndexAlign;
  return l;
}

inline constexpr uint64_t morsquet_threaded_layout_bytes(uint32_t members) {
  return members <= 1 ? kMorsquetWorkspaceBytes : morsquet_threaded_layout(members).used;
}

// How many threads a call for threads takes on an input of input_size
// bytes, each given at least min_segment_positions; 1 where it runs the
// one-thread call on the caller's thread (and uses no more of the
// workspace than that call does).
uint32_t morsquet_threaded_members(uint32_t input_size, uint32_t threads,
                                   uint32_t min_segment_positions = kMorsquetSegmentMinPositions);

// morsquet_compress_threaded with segments of at most segment_positions
// (at most kMorsquetSegmentPositions) and members given at least
// min_segment_positions: tests put many segment and slot edges into short
// inputs.
CodecStats morsquet_compress_threaded_with(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                           uint8_t* workspace, uint32_t threads, ProgressCallback progress,
                                           WorkspaceContents contents, uint32_t segment_positions,
                                           uint32_t min_segment_positions);
