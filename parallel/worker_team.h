// A team of threads an encoder starts for one call: the caller's thread and
// up to kMostTeamMembers - 1 workers, which run the tasks of one job at a
// time, phase by phase. Every task of a phase ends before any task of the
// next begins, so a phase may read all that the phases before it wrote.
//
// A job is posted and then finished: the workers start on it when it is
// posted, and the caller joins them when it finishes it, taking tasks of
// its own until none are left, then waiting for the last ones to end.
// Between the two the caller is free to do other work, such as reading
// what the job before wrote.
//
// Which thread runs a task changes nothing a task writes except where its
// scratch lies: each member has a fixed number (the caller 0, the workers
// 1, 2, ...), which the task is handed to pick its own scratch. So a team
// with fewer members than asked for, as when the system refuses a thread,
// gives the same results, more slowly.
//
// Nothing here allocates but std::thread itself (its stack and start
// record), and nothing throws out of it: a thread that cannot be started
// is counted out instead.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

inline constexpr uint32_t kMostTeamMembers = 64;

struct TeamJob {
  uint32_t phases;
  // The tasks of a phase, asked as it begins (under the team's lock: it
  // must be quick). A phase of no tasks is passed over.
  uint32_t (*task_count)(void* context, uint32_t phase);
  void (*run_task)(void* context, uint32_t phase, uint32_t task, uint32_t member);
  void* context;
};

struct WorkerTeam {
  std::mutex mutex;
  std::condition_variable work;      // workers wait here for tasks
  std::condition_variable finished;  // the caller waits here for the job's end
  const TeamJob* job = nullptr;      // the job under way, none once it ended
  uint32_t phase = 0;
  uint32_t tasks = 0;      // of the phase
  uint32_t next_task = 0;  // the first not yet taken
  uint32_t done = 0;       // ended
  bool quit = false;
  uint32_t members = 1;  // the caller and the workers that started
  std::thread workers[kMostTeamMembers - 1];
};

// Enters the job's first phase that has tasks, or ends the job. REQUIRES:
// the lock is held.
inline void team_enter_phase(WorkerTeam& team, uint32_t phase) {
  const TeamJob& job = *team.job;
  while (phase < job.phases && job.task_count(job.context, phase) == 0) ++phase;
  team.phase = phase;
  team.next_task = 0;
  team.done = 0;
  if (phase == job.phases) {
    team.job = nullptr;
    team.tasks = 0;
    team.finished.notify_all();
    return;
  }
  team.tasks = job.task_count(job.context, phase);
  team.work.notify_all();
  // The caller, if it waits, helps with the new phase too.
  team.finished.notify_all();
}

// Takes the next task, runs it unlocked, and counts it ended. REQUIRES:
// the lock is held and a task is left.
inline void team_run_one(WorkerTeam& team, std::unique_lock<std::mutex>& lock, uint32_t member) {
  const TeamJob& job = *team.job;
  const uint32_t phase = team.phase;
  const uint32_t task = team.next_task++;
  lock.unlock();
  job.run_task(job.context, phase, task, member);
  lock.lock();
  if (++team.done == team.tasks) team_enter_phase(team, phase + 1);
}

inline void team_worker_main(WorkerTeam* team, uint32_t member) {
  std::unique_lock<std::mutex> lock(team->mutex);
  for (;;) {
    if (team->job != nullptr && team->next_task < team->tasks) {
      team_run_one(*team, lock, member);
    } else if (team->quit) {
      return;
    } else {
      team->work.wait(lock);
    }
  }
}

// Starts up to wanted - 1 workers (wanted at most kMostTeamMembers); those
// the system refuses are left out of team.members.
inline void team_start(WorkerTeam& team, uint32_t wanted) {
  while (team.members < wanted && team.members < kMostTeamMembers) {
    try {
      team.workers[team.members - 1] = std::thread(team_worker_main, &team, team.members);
    } catch (const std::system_error&) {
      return;
    }
    ++team.members;
  }
}

// The workers start on job. REQUIRES: no job is under way; job lives until
// it is finished.
inline void team_post(WorkerTeam& team, const TeamJob& job) {
  std::lock_guard<std::mutex> lock(team.mutex);
  team.job = &job;
  team_enter_phase(team, 0);
}

// The caller works on the posted job (if any is under way) until it ends.
inline void team_finish(WorkerTeam& team) {
  std::unique_lock<std::mutex> lock(team.mutex);
  while (team.job != nullptr) {
    if (team.next_task < team.tasks) {
      team_run_one(team, lock, 0);
    } else {
      team.finished.wait(lock);
    }
  }
}

inline void team_run(WorkerTeam& team, const TeamJob& job) {
  team_post(team, job);
  team_finish(team);
}

// Finishes any job under way, then ends and joins the workers.
inline void team_stop(WorkerTeam& team) {
  team_finish(team);
  {
    std::lock_guard<std::mutex> lock(team.mutex);
    team.quit = true;
    team.work.notify_all();
  }
  for (uint32_t w = 0; w + 1 < team.members; ++w) team.workers[w].join();
}

// The members a call asks for: threads, or the machine's cores for 0, at
// most kMostTeamMembers.
inline uint32_t team_members_for(uint32_t threads) {
  if (threads == 0) threads = std::thread::hardware_concurrency();
  return threads == 0 ? 1 : threads < kMostTeamMembers ? threads : kMostTeamMembers;
}
