// The workspace of the Morsquet encoder that answers segments of positions
// with a team of threads (morsquet/morsquet_compress_threaded.cpp): two
// answer arrays of a batch each (the parse reads one batch's while the team
// answers the next into the other), then each member's window index.
#pragma once

#include <cstdint>

#include "common/codec.h"
#include "common/match_index.h"
#include "morsquet/morsquet_workspace.h"

// The most positions one member answers from one start of its index, which
// first takes in the 65,535 positions before them: at 8 Mi the start costs
// under 1%, and a batch of 8 members' segments 2 x 128 MiB of answers, so
// 4 Mi: about 2% on the warm-up, 16 MiB of answers per member.
inline constexpr uint32_t kMorsquetSegmentPositions = 4u << 20;
// The fewest a member is given: below it the warm-up costs more than the
// member saves. Shorter inputs use fewer members.
inline constexpr uint32_t kMorsquetSegmentMinPositions = 512u << 10;
// An answer is a distance, 0 for none.
inline constexpr uint32_t kMorsquetAnswerBytes = 2;

struct MorsquetThreadedLayout {
  uint64_t answers[2];
  uint64_t members;  // member m's index at members + m * kMorsquetWorkspaceBytes
  uint64_t used;
};

inline constexpr MorsquetThreadedLayout morsquet_threaded_layout(uint32_t members) {
  const uint64_t answer_bytes = match_index_round_up(uint64_t{kMorsquetAnswerBytes} * kMorsquetSegmentPositions * members);
  MorsquetThreadedLayout l{};
  l.answers[0] = 0;
  l.answers[1] = answer_bytes;
  l.members = 2 * answer_bytes;
  l.used = l.members + uint64_t{members} * kMorsquetWorkspaceBytes + kMatchIndexAlign;
  return l;
}

inline constexpr uint64_t morsquet_threaded_layout_bytes(uint32_t members) {
  return members <= 1 ? kMorsquetWorkspaceBytes : morsquet_threaded_layout(members).used;
}

// morsquet_compress_threaded with segments of at most segment_positions
// (at most kMorsquetSegmentPositions) and at least min_segment_positions:
// tests put many segment and batch edges into short inputs.
CodecStats morsquet_compress_threaded_with(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                           uint8_t* workspace, uint32_t threads, ProgressCallback progress,
                                           WorkspaceContents contents, uint32_t segment_positions,
                                           uint32_t min_segment_positions);
