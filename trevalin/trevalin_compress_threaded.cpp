// The Trevalin encoder with a team of threads answering the chunk finder's
// chunks: the greedy pass reads the answers of one chunk while the team
// works out the next one's into the other answer array.
//
// A chunk is answered in four phases, each split among the team:
// 0. each share of the elements (a few per member, in position order) is
//    counted per partition, and a share of the answers cleared;
// 1. one task turns the counts into fill points, share after share within
//    each partition, so the scatter keeps every partition in position order
//    as one pass would, and lists the large partitions;
// 2. each share is scattered;
// 3. the partitions are solved, each member with its own scratch and
//    tables, taking work from one pool: the large partitions, the parts
//    their splits hand on and the pieces of the 8-byte pass of their lists
//    of one key, largest list first, then groups of the other partitions.
//    So one partition far larger than the rest (the zeros of a binary
//    file) is shared out among the members too, not left to one.
// The answer at a position depends only on the input, so any split, any
// chunk edge and any member gives the same answers: the stream of
// trevalin_compress.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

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
constexpr uint32_t kSolveGroupsPerMember = 32;
// Partitions of at least this many elements are solved as work items of
// their own, not in a group, and so are the parts of their splits of at
// least kHandOnElements: the members share out the solve of one partition
// far larger than the rest (the zeros of a binary file). A list of one
// 8-byte key of kLargeListElements or more has its 8-byte pass answered in
// pieces of kOneKeyPieceElements to twice that (a shorter list in one),
// side by side, before its 16-byte pass.
constexpr uint32_t kLargeListElements = 1u << 16;
constexpr uint32_t kHandOnElements = kTrevalinHandOnElements;
constexpr uint32_t kOneKeyPieceElements = 1u << 17;
// Every waiting item, a piece too, holds at least kHandOnElements elements
// and they never overlap: at most kTrevalinMostWaitingItems of them (in the
// workspace); and at most kMostOneKeyLists lists of one key are answered
// in pieces in a chunk.
static_assert(kHandOnElements <= kLargeListElements);
constexpr uint32_t kMostOneKeyLists = kTrevalinChunkElements / kLargeListElements + 1;

enum Phase : uint32_t { kCount = 0, kFill = 1, kScatter = 2, kSolve = 3, kPhases = 4 };

// A large list to solve, or a piece [from, to) of the 8-byte pass of a
// list of one key, of which pieces_left[one_key] pieces are not answered.
struct SolveItem {
  TrevalinChunkList list;
  uint32_t priority;  // the list's elements: the longest path first
  uint32_t one_key;   // kNotAPiece for a list to solve
  uint32_t from;
  uint32_t to;
};
constexpr uint32_t kNotAPiece = UINT32_MAX;
static_assert(sizeof(SolveItem) <= kTrevalinWaitingItemBytes && alignof(SolveItem) <= kMatchIndexAlign);

// The solve phase's work: the items waiting (handed on or not yet taken),
// the groups of the other partitions not yet taken, and the members
// solving an item, who may hand on more.
struct SolveWork {
  std::mutex mutex;
  std::condition_variable more;          // an item was added, or the work ended
  SolveItem* waiting = nullptr;          // a heap, the highest priority on top
  uint32_t waiting_count = 0;
  uint32_t pieces_left[kMostOneKeyLists];
  uint32_t one_key_lists = 0;
  uint32_t next_group = 0;
  uint32_t groups = 0;
  uint32_t busy = 0;
};

struct ThreadedChunks {
  const uint8_t* input;
  uint64_t seed;
  uint32_t members;  // scratches laid out
  uint32_t shares;   // counts laid out
  uint32_t query_end;
  uint32_t chunk_positions;
  uint8_t* answers[2];
  uint32_t* order;
  uint8_t* counts;  // share s's at counts + s * counts_bytes
  uint64_t counts_bytes;
  uint32_t* ends;
  TrevalinSolveScratch scratch[kMostTeamMembers];
  SolveWork* work;
  // The chunk the job answers, into answers[target].
  TrevalinChunkPlan plan;
  uint32_t target;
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
      return s.shares;
    case kFill:
      return 1;
    default:
      return s.members;
  }
}

bool lower_priority(const SolveItem& a, const SolveItem& b) { return a.priority < b.priority; }

// Adds an item to those waiting. REQUIRES: the lock is held, or no member
// is in the solve phase.
void add_waiting(SolveWork& w, const SolveItem& item) {
  QUELVORAN_REQUIRE(w.waiting_count < kTrevalinMostWaitingItems);
  w.waiting[w.waiting_count++] = item;
  std::push_heap(w.waiting, w.waiting + w.waiting_count, lower_priority);
}

void add_list(SolveWork& w, const TrevalinChunkList& list) { add_waiting(w, {list, list.elements, kNotAPiece, 0, 0}); }

void take_handed_on(void* context, const TrevalinChunkList& part) {
  SolveWork& w = *static_cast<SolveWork*>(context);
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    add_list(w, part);
  }
  w.more.notify_one();
}

void take_one_key(void* context, const TrevalinChunkList& list) {
  SolveWork& w = *static_cast<SolveWork*>(context);
  const uint32_t pieces = std::max(1u, list.elements / kOneKeyPieceElements);
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    QUELVORAN_REQUIRE(w.one_key_lists < kMostOneKeyLists);
    const uint32_t one_key = w.one_key_lists++;
    w.pieces_left[one_key] = pieces;
    for (uint32_t i = 0; i < pieces; ++i) {
      add_waiting(w, {list, list.elements, one_key, share_edge(0, list.elements, i, pieces),
                      share_edge(0, list.elements, i + 1, pieces)});
    }
  }
  w.more.notify_all();
}

// A member's share of the solve phase: items until none is left and none
// can come, the highest priority first, then the groups in order. The
// member that answers the last piece of a list of one key adds the list's
// 16-byte pass.
void solve_items(ThreadedChunks& s, uint32_t member) {
  SolveWork& w = *s.work;
  const TrevalinChunkPlan& plan = s.plan;
  const uint32_t parts = 1u << plan.bits;
  const TrevalinHandOn hand_on = {take_handed_on, take_one_key, &w, kHandOnElements, kLargeListElements};
  std::unique_lock<std::mutex> lock(w.mutex);
  for (;;) {
    if (w.waiting_count > 0) {
      std::pop_heap(w.waiting, w.waiting + w.waiting_count, lower_priority);
      const SolveItem item = w.waiting[--w.waiting_count];
      ++w.busy;
      lock.unlock();
      if (item.one_key == kNotAPiece) {
        trevalin_chunk_solve_list(s.input, s.seed, plan, item.list, s.answers[s.target], s.scratch[member], hand_on);
      } else {
        trevalin_chunk_answer_one_key(s.input, s.seed, plan, item.list, item.from, item.to, s.answers[s.target]);
      }
      lock.lock();
      if (item.one_key != kNotAPiece && --w.pieces_left[item.one_key] == 0) add_list(w, item.list);
      --w.busy;
    } else if (w.next_group < w.groups) {
      const uint32_t group = w.next_group++;
      lock.unlock();
      trevalin_chunk_solve(s.input, s.seed, plan, s.order, s.ends, share_edge(0, parts, group, w.groups),
                           share_edge(0, parts, group + 1, w.groups), s.answers[s.target], s.scratch[member],
                           kLargeListElements);
      lock.lock();
    } else if (w.busy == 0) {
      // Nothing left, and nobody solving who could hand on more.
      w.more.notify_all();
      return;
    } else {
      w.more.wait(lock);
    }
  }
}

void chunk_run_task(void* context, uint32_t phase, uint32_t task, uint32_t member) {
  ThreadedChunks& s = *static_cast<ThreadedChunks*>(context);
  const TrevalinChunkPlan& plan = s.plan;
  const uint32_t parts = 1u << plan.bits;
  if (phase == kCount) {
    trevalin_chunk_count(s.input, s.seed, plan, share_edge(plan.first, plan.end, task, s.shares),
                         share_edge(plan.first, plan.end, task + 1, s.shares), share_counts(s, task));
    const uint64_t bytes = uint64_t{kTrevalinAnswerBytes} * (plan.end - plan.begin);
    const uint64_t from = bytes * task / s.shares;
    const uint64_t to = bytes * (task + 1) / s.shares;
    std::memset(s.answers[s.target] + from, 0, to - from);
  } else if (phase == kFill) {
    // Each share's counts are read in order, one share after another: the
    // partitions' sizes, their starts (in ends), then each share's fill
    // points, which leave ends at the partitions' ends.
    std::memset(s.ends, 0, sizeof(uint32_t) * size_t{parts});
    for (uint32_t share = 0; share < s.shares; ++share) {
      const uint32_t* const counts = share_counts(s, share);
      for (uint32_t p = 0; p < parts; ++p) s.ends[p] += counts[p];
    }
    SolveWork& w = *s.work;
    w.waiting_count = 0;
    w.one_key_lists = 0;
    uint32_t running = 0;
    for (uint32_t p = 0; p < parts; ++p) {
      const uint32_t n = s.ends[p];
      if (n >= kLargeListElements) add_list(w, {s.order + running, n, plan.bits, false});
      s.ends[p] = running;
      running += n;
    }
    for (uint32_t share = 0; share < s.shares; ++share) {
      uint32_t* const counts = share_counts(s, share);
      for (uint32_t p = 0; p < parts; ++p) {
        const uint32_t n = counts[p];
        counts[p] = s.ends[p];
        s.ends[p] += n;
      }
    }
    w.next_group = 0;
    w.groups = std::min(parts, s.members * kSolveGroupsPerMember);
    w.busy = 0;
    for (uint32_t m = 0; m < s.members; ++m) s.scratch[m].leaf_epoch = trevalin_chunk_fresh_epoch();
  } else if (phase == kScatter) {
    trevalin_chunk_scatter(s.input, s.seed, plan, share_edge(plan.first, plan.end, task, s.shares),
                           share_edge(plan.first, plan.end, task + 1, s.shares), share_counts(s, task), s.order);
  } else {
    solve_items(s, member);
  }
}

// Readies the job for the chunk at begin, into answers[target].
void plan_chunk(ThreadedChunks& s, uint32_t begin, uint32_t target) {
  s.plan = trevalin_chunk_plan(begin, begin + std::min(s.chunk_positions, s.query_end - begin));
  s.target = target;
}

ThreadedChunks threaded_chunks_start(uint8_t* workspace, const uint8_t* input, uint32_t input_size,
                                     uint32_t members) {
  const TrevalinThreadedLayout l = trevalin_threaded_layout(members, input_size);
  uint8_t* const at = match_index_aligned(workspace);
  ThreadedChunks s{};
  s.input = input;
  s.seed = match_index_seed(workspace);
  s.members = members;
  s.shares = members * kTrevalinSharesPerMember;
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

uint32_t trevalin_threaded_members(uint32_t input_size, uint32_t threads) {
  const uint32_t members = team_members_for(threads);
  return input_size <= kTrevalinFullTierOnlyBytes ? 1 : members;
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
  const uint32_t members = trevalin_threaded_members(input_size, threads);
  if (members <= 1) {
    return trevalin_compress(input_buffer, input_size, output_buffer, workspace, progress, contents);
  }
  ThreadedChunks s = threaded_chunks_start(workspace, input_buffer, input_size, members);
  s.chunk_positions = chunk_positions;
  SolveWork work;
  work.waiting = reinterpret_cast<SolveItem*>(match_index_aligned(workspace) +
                                              trevalin_threaded_layout(members, input_size).waiting);
  s.work = &work;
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
