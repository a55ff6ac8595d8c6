// The Morsquet encoder with a team of threads answering its searches ahead
// of the parse. The answer at a position depends only on the 65,535 bytes
// before it and the 8 at it, so a member answers a segment of positions
// from an index of its own, started empty at the segment's window base:
// the first search takes in the window before it, as one that left the
// parse far behind would (morsquet_index_finder.h). Segments are taken in
// order into a ring of answer slots; the greedy pass on the caller's thread
// reads them in order as they are done, and the caller answers segments
// itself whenever the next one it needs is not done: the stream of
// morsquet_compress.
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "common/invariant.h"
#include "common/literal_runs.h"
#include "common/load_store.h"
#include "common/match_index.h"
#include "morsquet/morsquet.h"
#include "common/progress.h"
#include "morsquet/morsquet_format.h"
#include "morsquet/morsquet_index_finder.h"
#include "morsquet/morsquet_threaded_workspace.h"
#include "parallel/worker_team.h"

namespace {

inline constexpr uint32_t kMostSlots = kMorsquetSlotsPerMember * kMostTeamMembers;

struct SegmentRing {
  const uint8_t* input;
  uint32_t input_size;
  uint32_t search_end;  // positions at or past it are never searched
  uint32_t segment;     // positions a segment
  uint32_t segments;
  uint32_t slots;       // segment k is answered into slot k % slots
  uint8_t* answers;     // slot s at answers + s * kMorsquetAnswerBytes * segment
  uint8_t* indexes;     // member m's at indexes + m * kMorsquetWorkspaceBytes
  std::mutex mutex;
  std::condition_variable changed;  // a segment was done, or a slot freed
  // Under the mutex:
  uint32_t next_segment;  // the first not yet taken
  uint32_t parsed;        // the parse is done with every segment before it
  uint32_t done[kMostSlots];  // segment + 1 once the segment in the slot is answered
};

uint8_t* slot_answers(const SegmentRing& r, uint32_t segment) {
  return r.answers + size_t{kMorsquetAnswerBytes} * r.segment * (segment % r.slots);
}

// morsquet_find_match_indexed's answer at p, with less work where a member
// can tell it from the whole window alone: with no usable occurrence in the
// window the near tier has none, and a usable one inside the near tier is
// the near tier's answer too. The near head is then not moved; it catches up
// when next asked, as after positions the parse skips. A member searches
// every position, where the one-thread loop searches only those the parse
// visits, so what a search saves here it saves at every position
// (docs/perf/parallel-encode.md; quelvoran-bench --engines
// "morsquet,morsquet 8t").
[[gnu::always_inline]] inline uint32_t answer_at(MorsquetIndexFinder& finder, const uint8_t* input, uint32_t p) {
  const uint32_t window_base = morsquet_window_base(p);
  WindowEntry& entry = window_index_catch_up(finder.index, finder.progress, input, window_base, p, finder.key_end);
  const uint32_t residue = p % kMorsquetMatchBytes;
  const uint16_t here = static_cast<uint16_t>(p);
  const uint16_t full_at = window_index_other_residue(entry.full, residue);
  const uint16_t full_distance = static_cast<uint16_t>(here - full_at);
  if ((full_at & 7u) == residue || full_distance <= kMorsquetMatchBytes) return kNoMorsquetMatch;
  const uint32_t near_start = window_base + kMorsquetNearTierOffset;
  if (p < near_start || full_distance <= p - near_start) return full_distance;
  const uint16_t near_at =
      window_index_other_residue(window_index_leftmost(finder.index, entry, near_start, window_base), residue);
  const uint16_t near_distance = static_cast<uint16_t>(here - near_at);
  return (near_at & 7u) != residue && near_distance > kMorsquetMatchBytes ? near_distance : full_distance;
}

// Answers segment k from member's index into its slot and marks it done.
void answer_segment(SegmentRing& r, uint32_t k, uint32_t member) {
  const uint32_t from = k * r.segment;
  const uint32_t to = std::min(from + r.segment, r.search_end);
  MorsquetIndexFinder finder =
      morsquet_index_finder_start(r.indexes + uint64_t{member} * kMorsquetWorkspaceBytes, r.input, r.input_size);
  uint8_t* const answers = slot_answers(r, k);
  for (uint32_t p = from; p < to; ++p) {
    const uint32_t distance = answer_at(finder, r.input, p);
    store16(answers + kMorsquetAnswerBytes * size_t{p - from}, static_cast<uint16_t>(distance));
  }
  std::lock_guard<std::mutex> lock(r.mutex);
  r.done[k % r.slots] = k + 1;
  r.changed.notify_all();
}

// Takes the next segment if one is left and its slot is free. REQUIRES:
// the lock is held.
bool take_segment(SegmentRing& r, uint32_t& k) {
  if (r.next_segment == r.segments || r.next_segment >= r.parsed + r.slots) return false;
  k = r.next_segment++;
  return true;
}

uint32_t worker_task_count(void* context, uint32_t) {
  // One task a worker (the caller answers from the parse).
  return static_cast<const SegmentRing*>(context)->slots / kMorsquetSlotsPerMember - 1;
}

// A worker's task: segments in order until none is left.
void worker_run_task(void* context, uint32_t, uint32_t, uint32_t member) {
  SegmentRing& r = *static_cast<SegmentRing*>(context);
  std::unique_lock<std::mutex> lock(r.mutex);
  while (r.next_segment < r.segments) {
    uint32_t k;
    if (take_segment(r, k)) {
      lock.unlock();
      answer_segment(r, k, member);
      lock.lock();
    } else {
      r.changed.wait(lock);
    }
  }
}

// The parse is done with the segments before k and waits for k, answering
// any segment it can take meanwhile.
void wait_for_segment(SegmentRing& r, uint32_t k) {
  std::unique_lock<std::mutex> lock(r.mutex);
  r.parsed = k;
  r.changed.notify_all();
  while (r.done[k % r.slots] != k + 1) {
    uint32_t taken;
    if (take_segment(r, taken)) {
      lock.unlock();
      answer_segment(r, taken, 0);
      lock.lock();
    } else {
      r.changed.wait(lock);
    }
  }
}

}  // namespace

uint64_t morsquet_threaded_workspace_bytes(uint32_t threads) {
  return morsquet_threaded_layout_bytes(team_members_for(threads));
}

CodecStats morsquet_compress_threaded(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                      uint8_t* workspace, uint32_t threads, ProgressCallback progress,
                                      WorkspaceContents contents) {
  return morsquet_compress_threaded_with(input_buffer, input_size, output_buffer, workspace, threads, progress,
                                         contents, kMorsquetSegmentPositions, kMorsquetSegmentMinPositions);
}

CodecStats morsquet_compress_threaded_with(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                           uint8_t* workspace, uint32_t threads, ProgressCallback progress,
                                           WorkspaceContents contents, uint32_t segment_positions,
                                           uint32_t min_segment_positions) {
  QUELVORAN_REQUIRE(segment_positions >= kMorsquetSegmentFewestPositions &&
                    segment_positions <= kMorsquetSegmentPositions);
  QUELVORAN_REQUIRE(min_segment_positions > 0);
  const uint32_t laid_out = team_members_for(threads);
  const uint32_t search_end = input_size > kMorsquetTailMargin ? input_size - kMorsquetTailMargin : 0;
  // Each member at least a minimum share.
  const uint32_t members = std::min(laid_out, search_end / min_segment_positions);
  if (members <= 1) return morsquet_compress(input_buffer, input_size, output_buffer, workspace, progress, contents);
  const MorsquetThreadedLayout l = morsquet_threaded_layout(laid_out);
  uint8_t* const at = match_index_aligned(workspace);
  SegmentRing r;
  r.input = input_buffer;
  r.input_size = input_size;
  r.search_end = search_end;
  // Two segments a member where the input is short, so that the parse of
  // one overlaps the answering of later ones.
  const uint32_t share = (search_end + 2 * members - 1) / (2 * members);
  r.segment = std::min(segment_positions, std::max(share, kMorsquetSegmentFewestPositions));
  r.segments = (search_end + r.segment - 1) / r.segment;
  r.slots = kMorsquetSlotsPerMember * members;
  r.answers = at + l.answers;
  r.indexes = at + l.members;
  r.next_segment = 0;
  r.parsed = 0;
  std::fill(r.done, r.done + kMostSlots, 0u);
  const TeamJob job = {1, worker_task_count, worker_run_task, &r};
  WorkerTeam team;
  team_start(team, members);
  team_post(team, job);
  // The segment the parse reads.
  const uint8_t* answers = nullptr;
  uint32_t current = 0;
  uint32_t segment_begin = 0;
  uint32_t segment_end = 0;
  const auto next_segment = [&](uint32_t position) {
    const uint32_t k = position / r.segment;
    // A match is 8 bytes and a segment longer: no segment is passed over.
    QUELVORAN_REQUIRE(k == current);
    wait_for_segment(r, k);
    answers = slot_answers(r, k);
    current = k + 1;
    segment_begin = k * r.segment;
    segment_end = std::min(segment_begin + r.segment, search_end);
  };
  // The greedy pass over the answers: the stream and the ticks of
  // morsquet_encode_loop, with the stretches between matches found four
  // answers at a time and written as whole runs, so that the parse keeps
  // up with the team.
  uint32_t position = 0;
  uint32_t out = 0;
  uint32_t full_runs = 0;  // counted by the runs' writer; Morsquet reports none
  for (;;) {
    const uint32_t literals_start = position;
    uint32_t distance = kNoMorsquetMatch;
    while (position < search_end) {
      if (position >= segment_end) next_segment(position);
      const uint8_t* next = answers + kMorsquetAnswerBytes * size_t{position - segment_begin};
      while (position + 4 <= segment_end && load64(next) == 0) {
        position += 4;
        next += 4 * kMorsquetAnswerBytes;
      }
      while (position < segment_end && load16(next) == 0) {
        ++position;
        next += kMorsquetAnswerBytes;
      }
      if (position < segment_end) {
        distance = load16(next);
        break;
      }
    }
    // Past the last search every byte is a literal.
    if (distance == kNoMorsquetMatch) position = input_size;
    out = put_literal_runs(input_buffer + literals_start, position - literals_start, output_buffer, out,
                           full_runs);
    // One literal step at a time would tick at each multiple of 65,536 it
    // lands on.
    for (uint32_t tick = (literals_start | 0xFFFFu) + 1; tick != 0 && tick <= position; tick += 0x10000u) {
      report_progress(progress, tick);
    }
    if (distance == kNoMorsquetMatch) break;
    store16(output_buffer + out, static_cast<uint16_t>(distance));
    out += kMorsquetTokenBytes;
    const uint32_t old_position = position;
    position += kMorsquetMatchBytes;
    if ((position & 0xFFFFu) < (old_position & 0xFFFFu)) report_progress(progress, position);
  }
  team_stop(team);
  return CodecStats{out, 0};
}
