#include "bench/harness/child_encode.h"

#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "bench/harness/stopwatch.h"
#include "driver/page_prefault.h"

namespace {

// What the child leaves in a shared page after each encode.
struct ChildReport {
  uint64_t stream_bytes;
  double best_seconds;
  uint32_t encodes;
};

// Each progress line stands for 64 KiB of input and ends in a carriage
// return.
constexpr uint64_t kProgressStepBytes = 65536;

[[noreturn]] void run_child(const Engine& engine, const uint8_t* input, uint64_t input_size, uint8_t* output,
                            uint8_t* report_page, int progress_fd, double min_seconds, double max_seconds) {
  std::FILE* progress = fdopen(progress_fd, "w");
  if (progress == nullptr) _exit(2);
  ChildReport report = {0, 0.0, 0};
  // The programs make their buffers resident before the clock; so does every
  // row here, peers included, so that no first encode pays for page faults.
  prefault_pages(output, engine.compress_capacity(input_size));
  double total = 0.0;
  do {
    if (engine.prepare != nullptr) engine.prepare(input_size);
    const double start = seconds_now();
    const uint64_t stream_bytes = engine.compress(input, input_size, output, engine.level, progress);
    const double elapsed = seconds_now() - start;
    total += elapsed;
    if (report.encodes == 0 || elapsed < report.best_seconds) report.best_seconds = elapsed;
    report.stream_bytes = stream_bytes;
    ++report.encodes;
    std::memcpy(report_page, &report, sizeof report);
    // A repeat rewrites the output, so it must never be the one the deadline
    // stops: the first stream would be torn.
    if (max_seconds > 0.0 && total + 2.0 * elapsed > max_seconds) break;
  } while (total < min_seconds);
  std::fclose(progress);
  _exit(0);
}

std::string describe_child_end(int status) {
  if (WIFSIGNALED(status)) return std::string("encoder died of signal ") + std::to_string(WTERMSIG(status));
  return "encoder child exited with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

SharedBuffer map_shared_buffer(uint64_t size) {
  void* memory = mmap(nullptr, size == 0 ? 1 : size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return {nullptr, 0};
  return {static_cast<uint8_t*>(memory), size};
}

void unmap_shared_buffer(SharedBuffer buffer) {
  if (buffer.bytes != nullptr) munmap(buffer.bytes, buffer.size == 0 ? 1 : buffer.size);
}

EncodeResult encode_in_child(const Engine& engine, const uint8_t* input, uint64_t input_size,
                             SharedBuffer output, double min_seconds, double max_seconds) {
  EncodeResult result = {EncodeOutcome::kFailed, 0, 0.0, 0, 0, {}};
  SharedBuffer report_page = map_shared_buffer(sizeof(ChildReport));
  int progress_pipe[2];
  if (report_page.bytes == nullptr || pipe(progress_pipe) != 0) {
    unmap_shared_buffer(report_page);
    result.failure = "no pipe or shared page for the encoder child";
    return result;
  }
  std::fflush(stdout);  // the child must not inherit lines still buffered
  const pid_t child = fork();
  if (child == 0) {
    // An encode outlives nothing: if the harness is stopped, so is its child.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) _exit(3);
    close(progress_pipe[0]);
    run_child(engine, input, input_size, output.bytes, report_page.bytes, progress_pipe[1], min_seconds,
              max_seconds);
  }
  close(progress_pipe[1]);
  if (child < 0) {
    close(progress_pipe[0]);
    unmap_shared_buffer(report_page);
    result.failure = "fork failed";
    return result;
  }

  const double started = seconds_now();
  const double deadline = started + max_seconds;
  uint64_t progress_lines = 0;
  uint64_t percent_shown = 0;
  bool timed_out = false;
  for (;;) {
    // ppoll waits to the nanosecond: a deadline shorter than a millisecond
    // still stops the child there.
    timespec wait = {0, 0};
    const timespec* wait_limit = nullptr;
    if (max_seconds > 0.0) {
      const double left = deadline - seconds_now();
      if (left <= 0.0) {
        timed_out = true;
        break;
      }
      wait.tv_sec = static_cast<time_t>(left);
      wait.tv_nsec = static_cast<long>((left - static_cast<double>(wait.tv_sec)) * 1e9);
      wait_limit = &wait;
    }
    pollfd watch = {progress_pipe[0], POLLIN, 0};
    const int ready = ppoll(&watch, 1, wait_limit, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;  // the deadline test above ends the wait
    // Lines read once the deadline has passed do not count, though this
    // process may only have woken late: what a run measures must not hang
    // on how the two processes were scheduled.
    if (max_seconds > 0.0 && seconds_now() >= deadline) {
      timed_out = true;
      break;
    }
    char text[4096];
    const ssize_t got = read(progress_pipe[0], text, sizeof text);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the child closed its end: done or dead
    for (ssize_t i = 0; i < got; ++i) progress_lines += text[i] == '\r';
    // A long encode says how it is getting on, every 10%, on stderr.
    const uint64_t percent = input_size == 0 ? 100 : progress_lines * kProgressStepBytes * 100 / input_size;
    if (percent / 10 > percent_shown / 10 && percent < 100) {
      std::fprintf(stderr, "    %s: %" PRIu64 "%% after %.0f s\n", engine.name, percent, seconds_now() - started);
      percent_shown = percent;
    }
  }
  if (timed_out) kill(child, SIGKILL);
  close(progress_pipe[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  ChildReport report;
  std::memcpy(&report, report_page.bytes, sizeof report);
  unmap_shared_buffer(report_page);
  result.bytes_reached = progress_lines * kProgressStepBytes;
  // A child the deadline caught may have finished an encode already, when
  // this process woke late; only an encode that itself fit in the deadline
  // counts as done.
  const bool encoded_in_time = report.encodes > 0 && (!timed_out || report.best_seconds <= max_seconds);
  if (timed_out && !encoded_in_time) {
    result.outcome = EncodeOutcome::kTimedOut;
  } else if (encoded_in_time && (timed_out || (WIFEXITED(status) && WEXITSTATUS(status) == 0))) {
    result.outcome = EncodeOutcome::kFinished;
    result.stream_bytes = report.stream_bytes;
    result.best_seconds = report.best_seconds;
    result.encodes = report.encodes;
  } else {
    result.failure = describe_child_end(status);
  }
  return result;
}
