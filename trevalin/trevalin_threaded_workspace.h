// The workspace of the Trevalin encoder that answers chunks with a team of
// threads (trevalin/trevalin_compress_threaded.cpp), from a cache line on:
// two answer arrays (the parse reads one chunk's while the team answers the
// next into the other), the elements, then each member's scratch and leaf
// tables, each share's partition counts (kTrevalinSharesPerMember shares a
// member), the partitions' ends and the solve phase's waiting items. Fixed
// by the member count, not by the input: for m members, 2 x 22.5 MiB +
// 38 MiB + 95 KiB + m x 3.5 MiB, about (83 + 3.5 m) MiB.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/codec.h"
#include "common/match_index.h"
#include "trevalin/trevalin_chunk_finder.h"
#include "trevalin/trevalin_workspace.h"

// Shares of the elements per member in the counting and scatter phases:
// while the caller still reads the chunk before, the other members take
// its shares too, in smaller steps than one share a member.
inline constexpr uint32_t kTrevalinSharesPerMember = 4;

// The solve phase's waiting work items (lists handed on by the solves that
// split them, from this many elements on): they never overlap, so a
// chunk's elements hold at most kTrevalinMostWaitingItems of them, of at
// most kTrevalinWaitingItemBytes each.
inline constexpr uint32_t kTrevalinHandOnElements = 1u << 12;
inline constexpr uint32_t kTrevalinMostWaitingItems = kTrevalinChunkElements / kTrevalinHandOnElements + 1;
inline constexpr uint64_t kTrevalinWaitingItemBytes = 40;

struct TrevalinThreadedLayout {
  uint64_t answers[2];
  uint64_t order;
  uint64_t members;       // member m's scratch at members + m * member_bytes
  uint64_t member_bytes;  // its scratch, then its leaf tables (scratch_bytes on)
  uint64_t scratch_bytes;
  uint64_t counts;  // share s's counts at counts + s * counts_bytes
  uint64_t counts_bytes;
  uint64_t ends;
  uint64_t waiting;
  uint64_t used;
};

// For an input of input_size bytes answered by members threads.
inline constexpr TrevalinThreadedLayout trevalin_threaded_layout(uint32_t members, uint32_t input_size) {
  const uint32_t positions = std::min(std::max(input_size, 1u), kTrevalinChunkPositions);
  const uint32_t elements = std::min(std::max(input_size, 1u), kTrevalinChunkElements);
  TrevalinThreadedLayout l{};
  // One byte more than the answers: the parse loads 4 bytes for the last.
  const uint64_t answer_bytes = match_index_round_up(kTrevalinAnswerBytes * uint64_t{positions} + 1);
  l.answers[0] = 0;
  l.answers[1] = answer_bytes;
  l.order = 2 * answer_bytes;
  l.members = l.order + match_index_round_up(4 * uint64_t{elements});
  l.scratch_bytes = match_index_round_up(4 * uint64_t{std::min(elements, kTrevalinChunkScratchElements)});
  l.member_bytes = l.scratch_bytes + kTrevalinChunkLeafBytes;
  l.counts = l.members + members * l.member_bytes;
  l.counts_bytes = match_index_round_up(4 * uint64_t{kTrevalinMostPartitions});
  l.ends = l.counts + uint64_t{members} * kTrevalinSharesPerMember * l.counts_bytes;
  l.waiting = l.ends + l.counts_bytes;
  l.used = l.waiting + match_index_round_up(kTrevalinMostWaitingItems * kTrevalinWaitingItemBytes) + kMatchIndexAlign;
  return l;
}

// The workspace of a call for members threads (at least 2); the one-thread
// call needs kTrevalinWorkspaceBytes.
inline constexpr uint64_t trevalin_threaded_layout_bytes(uint32_t members) {
  return members <= 1 ? kTrevalinWorkspaceBytes
                      : std::max(kTrevalinWorkspaceBytes, trevalin_threaded_layout(members, UINT32_MAX).used);
}

// How many threads a call for threads takes on an input of input_size
// bytes; 1 where it runs the one-thread call on the caller's thread (and
// uses no more of the workspace than that call does).
uint32_t trevalin_threaded_members(uint32_t input_size, uint32_t threads);

// trevalin_compress_threaded with chunks of chunk_positions (at most
// kTrevalinChunkPositions): tests put many chunk edges into short inputs.
CodecStats trevalin_compress_threaded_with(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                           uint8_t* workspace, uint32_t threads, ProgressCallback progress,
                                           WorkspaceContents contents, uint32_t chunk_positions);
