// The Morsquet encoder with a team of threads answering its searches ahead
// of the parse. The answer at a position depends only on the 65,535 bytes
// before it and the 8 at it, so a member answers a segment of positions
// from an index of its own, started empty at the segment's window base:
// the first search takes in the window before it, as one that left the
// parse far behind would (morsquet_index_finder.h). It answers only the
// positions a parse entering the segment could stop at, which are nearly
// always those the one-thread loop asks at. Segments are taken in order
// into a ring of answer slots, the last ones shorter, so that the members
// end together; the greedy pass on the caller's thread reads them in order
// as they are done, and the caller answers segments itself whenever the
// next one it needs is not done: the stream of morsquet_compress.
#include <algorithm>
#include <bit>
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
  uint32_t segment;     // the most positions a segment
  uint32_t shortest;    // the fewest positions a segment but the last
  uint32_t members;
  uint32_t slots;       // segment k is answered into slot k % slots
  uint8_t* answers;     // slot s at answers + s * kMorsquetAnswerBytes * segment
  uint8_t* indexes;     // member m's at indexes + m * kMorsquetWorkspaceBytes
  std::mutex mutex;
  std::condition_variable changed;  // a segment was done, or a slot freed
  // Under the mutex:
  uint32_t next_segment;  // the first not yet taken
  uint32_t next_begin;    // its first position
  uint32_t parsed;        // the parse is done with every segment before it
  uint32_t done[kMostSlots];  // segment + 1 once the segment in the slot is answered
};

// One past the last position of the segment that begins at begin: the
// longest segments while much is left, then a share of what is left, so
// that the members end near one another. A rest shorter than the shortest
// joins the segment before it where both fit in a slot.
uint32_t segment_end_from(const SegmentRing& r, uint32_t begin) {
  const uint32_t left = r.search_end - begin;
  const uint32_t size = std::clamp(left / (kMorsquetTailShares * r.members), r.shortest, r.segment);
  return left <= r.segment && left - std::min(left, size) < r.shortest ? r.search_end : begin + size;
}

uint8_t* slot_answers(const SegmentRing& r, uint32_t segment) {
  return r.answers + size_t{kMorsquetAnswerBytes} * r.segment * (segment % r.slots);
}

// morsquet_find_match_indexed's answer at p, with less work where a member
// can tell it from the whole window alone: with no usable occurrence in the
// window the near tier has none, and a usable one inside the near tier is
// the near tier's answer too. The near head is then not moved; it catches up
// when next asked, as after positions the parse skips, and the near tier's
// probe is saved.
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
void answer_segment(SegmentRing& r, uint32_t k, uint32_t from, uint32_t member) {
  const uint32_t to = segment_end_from(r, from);
  QUELVORAN_REQUIRE(from < to && to - from <= r.segment);
  MorsquetIndexFinder finder =
      morsquet_index_finder_start(r.indexes + uint64_t{member} * kMorsquetWorkspaceBytes, r.input, r.input_size);
  uint8_t* const answers = slot_answers(r, k);
  // The parse enters the segment at one of its first 8 positions (a match
  // from before it ends there at the latest) and steps from a position to
  // the one after a literal or to the one after a match: bit i of visits is
  // set where p + i is such a step's position from some entry. Only those
  // are answered; the rest read 0, which the parse never sees, as it only
  // stops at a position it reached (a 0 it reads is a literal it takes).
  uint32_t visits = (1u << kMorsquetMatchBytes) - 1;
  for (uint32_t p = from; p < to;) {
    const uint32_t distance = answer_at(finder, r.input, p);
    uint8_t* const at = answers + kMorsquetAnswerBytes * size_t{p - from};
    if (visits == 1u && to - p >= kMorsquetMatchBytes) [[likely]] {
      // One path, whose next position is this one's successor: a branch on
      // the answer, as in the one-thread loop, so that the index may catch
      // up with the predicted next position before the answer is known.
      if (distance == kNoMorsquetMatch) {
        store16(at, 0);
        ++p;
      } else {
        // And zeros for the 7 it passes over.
        store64(at, distance);
        store64(at + 8, 0);
        p += kMorsquetMatchBytes;
      }
      continue;
    }
    visits |= distance != kNoMorsquetMatch ? 1u << kMorsquetMatchBytes : 2u;
    // The next position to answer: at most a match ahead.
    const uint32_t step = static_cast<uint32_t>(std::countr_zero(visits & ~1u));
    visits >>= step;
    if (to - p >= kMorsquetMatchBytes) {
      // This answer and zeros for the 7 after it; those answered later are
      // written again.
      store64(at, distance);
      store64(at + 8, 0);
    } else {
      store16(at, static_cast<uint16_t>(distance));
      for (uint32_t q = 1; q < step && p + q < to; ++q) store16(at + kMorsquetAnswerBytes * q, 0);
    }
    p += step;
  }
  std::lock_guard<std::mutex> lock(r.mutex);
  r.done[k % r.slots] = k + 1;
  r.changed.notify_all();
}

// Takes the next segment if one is left and its slot is free. REQUIRES:
// the lock is held.
bool take_segment(SegmentRing& r, uint32_t& k, uint32_t& begin) {
  if (r.next_begin == r.search_end || r.next_segment >= r.parsed + r.slots) return false;
  k = r.next_segment++;
  begin = r.next_begin;
  r.next_begin = segment_end_from(r, begin);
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
  while (r.next_begin < r.search_end) {
    uint32_t k;
    uint32_t begin;
    if (take_segment(r, k, begin)) {
      lock.unlock();
      answer_segment(r, k, begin, member);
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
    uint32_t begin;
    if (take_segment(r, taken, begin)) {
      lock.unlock();
      answer_segment(r, taken, begin, 0);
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

uint32_t morsquet_threaded_members(uint32_t input_size, uint32_t threads, uint32_t min_segment_positions) {
  const uint32_t search_end = input_size > kMorsquetTailMargin ? input_size - kMorsquetTailMargin : 0;
  // Each member at least a minimum share.
  return std::min(team_members_for(threads), search_end / min_segment_positions);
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
  const uint32_t members = morsquet_threaded_members(input_size, threads, min_segment_positions);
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
  // Where each member has more than two segments, the last ones shrink, to
  // an eighth of the longest but not much shorter than a member's least
  // share, where the warm-up starts to cost more than the balance gains.
  // Two equal segments a member end near one another as they are.
  r.shortest = share <= r.segment ? r.segment
                                  : std::min(r.segment, std::max({r.segment / kMorsquetShortestShare,
                                                                  min_segment_positions / 2,
                                                                  kMorsquetSegmentFewestPositions}));
  r.members = members;
  r.slots = kMorsquetSlotsPerMember * members;
  r.answers = at + l.answers;
  r.indexes = at + l.members;
  r.next_segment = 0;
  r.next_begin = 0;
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
  const auto next_segment = [&]([[maybe_unused]] uint32_t position) {
    const uint32_t k = current;
    segment_begin = segment_end;
    segment_end = segment_end_from(r, segment_begin);
    // A match is 8 bytes and every segment but the last longer: no segment
    // is passed over.
    QUELVORAN_REQUIRE(position < segment_end);
    wait_for_segment(r, k);
    answers = slot_answers(r, k);
    current = k + 1;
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
