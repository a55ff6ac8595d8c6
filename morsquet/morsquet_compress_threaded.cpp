// The Morsquet encoder with a team of threads answering its searches ahead
// of the parse. The answer at a position depends only on the 65,535 bytes
// before it and the 8 at it, so a member answers a segment of positions
// from an index of its own, started empty at the segment's window base:
// the first search takes in the window before it, as one that left the
// parse far behind would (morsquet_index_finder.h). Members answer the
// segments of a batch into one answer array, which the greedy pass reads
// while the team answers the next batch into the other: the stream of
// morsquet_compress.
#include <algorithm>
#include <cstring>

#include "common/invariant.h"
#include "common/load_store.h"
#include "common/match_index.h"
#include "morsquet/morsquet.h"
#include "common/progress.h"
#include "morsquet/morsquet_format.h"
#include "morsquet/morsquet_index_finder.h"
#include "morsquet/morsquet_threaded_workspace.h"
#include "parallel/worker_team.h"

namespace {

struct ThreadedBatches {
  const uint8_t* input;
  uint32_t input_size;
  uint32_t search_end;  // positions at or past it are never searched
  uint32_t segment;     // positions per member
  uint8_t* answers[2];
  uint8_t* indexes;  // member m's at indexes + m * kMorsquetWorkspaceBytes
  // The batch the job answers, into answers[target].
  uint32_t begin;
  uint32_t end;
  uint32_t target;
};

uint32_t batch_task_count(void* context, uint32_t) {
  const ThreadedBatches& s = *static_cast<const ThreadedBatches*>(context);
  return (s.end - s.begin + s.segment - 1) / s.segment;
}

void batch_run_task(void* context, uint32_t, uint32_t task, uint32_t member) {
  const ThreadedBatches& s = *static_cast<const ThreadedBatches*>(context);
  const uint32_t from = s.begin + task * s.segment;
  const uint32_t to = std::min(from + s.segment, s.end);
  MorsquetIndexFinder finder =
      morsquet_index_finder_start(s.indexes + uint64_t{member} * kMorsquetWorkspaceBytes, s.input, s.input_size);
  uint8_t* const answers = s.answers[s.target];
  for (uint32_t p = from; p < to; ++p) {
    const uint32_t distance = morsquet_find_match_indexed(finder, s.input, morsquet_window_base(p), p);
    store16(answers + kMorsquetAnswerBytes * size_t{p - s.begin}, static_cast<uint16_t>(distance));
  }
}

// Writes literals[0, count) at output + out as the literal steps of
// morsquet_encode_loop leave them: runs of 31, each header filled as the
// next literal opens a run, and a last run of the rest; returns the new out.
uint32_t put_literal_runs(const uint8_t* literals, uint32_t count, uint8_t* output, uint32_t out) {
  while (count > 0) {
    const uint32_t run = std::min(count, kMorsquetRunLimit);
    output[out] = static_cast<uint8_t>(run << kMorsquetCountShift);
    std::memcpy(output + out + 1, literals, run);
    out += 1 + run;
    literals += run;
    count -= run;
  }
  return out;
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
  QUELVORAN_REQUIRE(segment_positions > 0 && segment_positions <= kMorsquetSegmentPositions);
  QUELVORAN_REQUIRE(min_segment_positions > 0);
  const uint32_t laid_out = team_members_for(threads);
  const uint32_t search_end = input_size > kMorsquetTailMargin ? input_size - kMorsquetTailMargin : 0;
  // Each member at least a minimum segment.
  const uint32_t members = std::min(laid_out, search_end / min_segment_positions);
  if (members <= 1) return morsquet_compress(input_buffer, input_size, output_buffer, workspace, progress, contents);
  const MorsquetThreadedLayout l = morsquet_threaded_layout(laid_out);
  uint8_t* const at = match_index_aligned(workspace);
  ThreadedBatches s{};
  s.input = input_buffer;
  s.input_size = input_size;
  s.search_end = search_end;
  // Segments of equal length where the input is short, each member one.
  s.segment = std::min(segment_positions, (search_end + members - 1) / members);
  s.answers[0] = at + l.answers[0];
  s.answers[1] = at + l.answers[1];
  s.indexes = at + l.members;
  const uint32_t batch = s.segment * members;
  const TeamJob job = {1, batch_task_count, batch_run_task, &s};
  WorkerTeam team;
  team_start(team, members);
  // The batch the parse reads, and whether the next one is under way.
  const uint8_t* answers = nullptr;
  uint32_t batch_begin = 0;
  uint32_t batch_end = 0;
  bool next_posted = false;
  const auto plan_batch = [&](uint32_t begin, uint32_t target) {
    s.begin = begin;
    s.end = begin + std::min(batch, search_end - begin);
    s.target = target;
  };
  const auto next_batch = [&]([[maybe_unused]] uint32_t position) {
    if (next_posted) {
      team_finish(team);
    } else {
      plan_batch(0, 0);
      team_run(team, job);
    }
    answers = s.answers[s.target];
    batch_begin = s.begin;
    batch_end = s.end;
    // A match is 8 bytes and a batch far longer.
    QUELVORAN_REQUIRE(position >= batch_begin && position < batch_end);
    next_posted = batch_end < search_end;
    if (next_posted) {
      plan_batch(batch_end, s.target ^ 1);
      team_post(team, job);
    }
  };
  // The greedy pass over the answers: the stream and the ticks of
  // morsquet_encode_loop, with the stretches between matches found four
  // answers at a time and written as whole runs, so that the parse keeps
  // up with the team (one literal at a time it held 8 threads to ~4.5x).
  uint32_t position = 0;
  uint32_t out = 0;
  for (;;) {
    const uint32_t literals_start = position;
    uint32_t distance = kNoMorsquetMatch;
    while (position < search_end) {
      if (position >= batch_end) next_batch(position);
      const uint8_t* next = answers + kMorsquetAnswerBytes * size_t{position - batch_begin};
      while (position + 4 <= batch_end && load64(next) == 0) {
        position += 4;
        next += 4 * kMorsquetAnswerBytes;
      }
      while (position < batch_end && load16(next) == 0) {
        ++position;
        next += kMorsquetAnswerBytes;
      }
      if (position < batch_end) {
        distance = load16(next);
        break;
      }
    }
    // Past the last search every byte is a literal.
    if (distance == kNoMorsquetMatch) position = input_size;
    out = put_literal_runs(input_buffer + literals_start, position - literals_start, output_buffer, out);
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
