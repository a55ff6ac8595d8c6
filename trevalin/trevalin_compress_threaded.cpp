// The Trevalin encoder with a team of threads answering the chunk finder's
// chunks: the greedy pass reads the answers of one chunk while the team
// works out the next one's into the other answer array.
//
// A chunk is answered in four phases, each split among the team:
// 0. each share of the elements (one per member, in position order) is
//    counted per partition, and a share of the answers cleared;
// 1. one task turns the counts into fill points, share after share within
//    each partition, so the scatter keeps every partition in position order
//    as one pass would;
// 2. each share is scattered;
// 3. the partitions, in groups, are solved, each member with its own
//    scratch and tables.
// The answer at a position depends only on the input, so any split, any
// chunk edge and any member gives the same answers: the stream of
// trevalin_compress.
#include <cstring>

#include "common/invariant.h"
#include "common/match_index.h"
#include "parallel/worker_team.h"
#include "trevalin/trevalin.h"
#include "trevalin/trevalin_chunk_finder.h"
#include "trevalin/trevalin_encode_loop.h"
#include "trevalin/trevalin_threaded_workspace.h"

namespace {

// Groups of partitions per member in the solve phase: enough that members
// finishing early take more, few enough that taking one costs nothing.
constexpr uint32_t kSolveGroupsPerMember = 16;

enum Phase : uint32_t { kCount = 0, kFill = 1, kScatter = 2, kSolve = 3, kPhases = 4 };

struct ThreadedChunks {
  const uint8_t* input;
  uint64_t seed;
  uint32_t members;  // shares and scratches laid out
  uint32_t query_end;
  uint32_t chunk_positions;
  uint8_t* answers[2];
  uint32_t* order;
  uint8_t* counts;  // share s's at counts + s * counts_bytes
  uint64_t counts_bytes;
  uint32_t* ends;
  TrevalinSolveScratch scratch[kMostTeamMembers];
  // The chunk the job answers, into answers[target].
  TrevalinChunkPlan plan;
  uint32_t target;
  uint32_t solve_tasks;
};

uint32_t* share_counts(const ThreadedChunks& s, uint32_t share) {
  return reinterpret_cast<uint32_t*>(s.counts + share * s.counts_bytes);
}

// Share i of n of [begin, end).
uint32_t share_edge(uint32_t begin, uint32_t end, uint32_t i, uint32_t n) {
  return begin + static_cast<uint32_t>(uint64_t{end - begin} * i / n);
}

uint32_t chunk_task_count(void* context, uint32_t phase) {
  const ThreadedChunks& s = *static_cast<const ThreadedChunks*>(context);
  switch (phase) {
    case kCount:
    case kScatter:
      return s.members;
    case kFill:
      return 1;
    default:
      return s.solve_tasks;
  }
}

void chunk_run_task(void* context, uint32_t phase, uint32_t task, uint32_t member) {
  ThreadedChunks& s = *static_cast<ThreadedChunks*>(context);
  const TrevalinChunkPlan& plan = s.plan;
  const uint32_t parts = 1u << plan.bits;
  if (phase == kCount) {
    trevalin_chunk_count(s.input, s.seed, plan, share_edge(plan.first, plan.end, task, s.members),
                         share_edge(plan.first, plan.end, task + 1, s.members), share_counts(s, task));
    const uint64_t bytes = uint64_t{kTrevalinAnswerBytes} * (plan.end - plan.begin);
    const uint64_t from = bytes * task / s.members;
    const uint64_t to = bytes * (task + 1) / s.members;
    std::memset(s.answers[s.target] + from, 0, to - from);
  } else if (phase == kFill) {
    uint32_t running = 0;
    for (uint32_t p = 0; p < parts; ++p) {
      for (uint32_t share = 0; share < s.members; ++share) {
        uint32_t& count = share_counts(s, share)[p];
        const uint32_t n = count;
        count = running;
        running += n;
      }
      s.ends[p] = running;
    }
    for (uint32_t m = 0; m < s.members; ++m) s.scratch[m].leaf_epoch = trevalin_chunk_fresh_epoch();
  } else if (phase == kScatter) {
    trevalin_chunk_scatter(s.input, s.seed, plan, share_edge(plan.first, plan.end, task, s.members),
                           share_edge(plan.first, plan.end, task + 1, s.members), share_counts(s, task), s.order);
  } else {
    trevalin_chunk_solve(s.input, s.seed, plan, s.order, s.ends, share_edge(0, parts, task, s.solve_tasks),
                         share_edge(0, parts, task + 1, s.solve_tasks), s.answers[s.target], s.scratch[member]);
  }
}

// Readies the job for the chunk at begin, into answers[target].
void plan_chunk(ThreadedChunks& s, uint32_t begin, uint32_t target) {
  s.plan = trevalin_chunk_plan(begin, begin + std::min(s.chunk_positions, s.query_end - begin));
  s.target = target;
  s.solve_tasks = std::min(1u << s.plan.bits, s.members * kSolveGroupsPerMember);
}

ThreadedChunks threaded_chunks_start(uint8_t* workspace, const uint8_t* input, uint32_t input_size,
                                     uint32_t members) {
  const TrevalinThreadedLayout l = trevalin_threaded_layout(members, input_size);
  uint8_t* const at = match_index_aligned(workspace);
  ThreadedChunks s{};
  s.input = input;
  s.seed = match_index_seed(workspace);
  s.members = members;
  s.query_end = input_size - kTrevalinTailMargin;
  s.answers[0] = at + l.answers[0];
  s.answers[1] = at + l.answers[1];
  s.order = reinterpret_cast<uint32_t*>(at + l.order);
  for (uint32_t m = 0; m < members; ++m) {
    uint8_t* const mine = at + l.members + m * l.member_bytes;
    s.scratch[m] = {reinterpret_cast<uint32_t*>(mine), static_cast<uint32_t>(l.scratch_bytes / 4),
                    mine + l.scratch_bytes, trevalin_chunk_fresh_epoch()};
    s.scratch[m].scratch_elements = std::min(s.scratch[m].scratch_elements, kTrevalinChunkScratchElements);
  }
  s.counts = at + l.counts;
  s.counts_bytes = l.counts_bytes;
  s.ends = reinterpret_cast<uint32_t*>(at + l.ends);
  return s;
}

}  // namespace

uint64_t trevalin_threaded_workspace_bytes(uint32_t threads) {
  return trevalin_threaded_layout_bytes(team_members_for(threads));
}

CodecStats trevalin_compress_threaded(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                      uint8_t* workspace, uint32_t threads, ProgressCallback progress,
                                      WorkspaceContents contents) {
  return trevalin_compress_threaded_with(input_buffer, input_size, output_buffer, workspace, threads, progress,
                                         contents, kTrevalinChunkPositions);
}

CodecStats trevalin_compress_threaded_with(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                           uint8_t* workspace, uint32_t threads, ProgressCallback progress,
                                           WorkspaceContents contents, uint32_t chunk_positions) {
  QUELVORAN_REQUIRE(chunk_positions > 0 && chunk_positions <= kTrevalinChunkPositions);
  const uint32_t members = team_members_for(threads);
  if (members <= 1 || input_size <= kTrevalinFullTierOnlyBytes) {
    return trevalin_compress(input_buffer, input_size, output_buffer, workspace, progress, contents);
  }
  ThreadedChunks s = threaded_chunks_start(workspace, input_buffer, input_size, members);
  s.chunk_positions = chunk_positions;
  const TeamJob job = {kPhases, chunk_task_count, chunk_run_task, &s};
  WorkerTeam team;
  team_start(team, members);
  // What the parse reads: the chunk answered last, as the one-thread
  // finder holds it, and whether the next one is under way.
  TrevalinChunkFinder view{};
  view.query_end = s.query_end;
  bool next_posted = false;
  const auto next_chunk = [&]([[maybe_unused]] uint32_t position) {
    if (next_posted) {
      team_finish(team);
    } else {
      plan_chunk(s, 0, 0);
      team_run(team, job);
    }
    view.answers = s.answers[s.target];
    view.chunk_begin = s.plan.begin;
    view.chunk_end = s.plan.end;
    // A match is at most 16 bytes and a chunk far longer: the parse lands
    // in the chunk after the one it leaves.
    QUELVORAN_REQUIRE(position >= view.chunk_begin && position < view.chunk_end);
    next_posted = view.chunk_end < s.query_end;
    if (next_posted) {
      plan_chunk(s, view.chunk_end, s.target ^ 1);
      team_post(team, job);
    }
  };
  const CodecStats stats = trevalin_encode_loop(
      input_buffer, input_size, output_buffer, progress, [&](const uint8_t* input, uint32_t, uint32_t position) {
        if (position >= view.chunk_end) next_chunk(position);
        return trevalin_find_match_chunked(view, input, position);
      });
  team_stop(team);
  return stats;
}
