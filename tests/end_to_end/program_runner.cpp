/*
 * Runs a program as a child process and gathers what it leaves behind. The working directory,
 * umask, limits and timeout are set in the child between fork and exec, so the test process keeps
 * its own. The parent drains two pipes until both reach end of file, and only then reaps the child
 * and turns its wait status into an exit code or a signal. Two text helpers serve the checks on
 * captured output: one splits it into lines, the other matches text against a pattern by
 * recursion.
 */
#include "program_runner.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Sets the soft and the hard limit together, so an unprivileged program cannot raise its own limit
// again.
void limit(int resource, uint64_t bytes) {
  if (bytes == 0) return;
  const rlimit value{bytes, bytes};
  setrlimit(resource, &value);
}

// The emulator's command line, space-separated at build time; empty in a
// native build.
std::vector<std::string> emulator_words() {
  std::vector<std::string> words;
  const std::string line = QUELVORAN_PROGRAM_EMULATOR;
  size_t start = 0;
  while (start < line.size()) {
    // The last word has no space after it: find gives npos, min clamps that to the line's size,
    // and start then passes the end. Doubled spaces give end == start and add no word.
    const size_t end = std::min(line.find(' ', start), line.size());
    if (end > start) words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

bool programs_run_under_emulator() { return !emulator_words().empty(); }

RunResult run_program(const std::string& binary, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
  // argv only borrows pointers, so these strings must live until execvp. Everything is built
  // before the fork because allocating is not async-signal-safe.
  std::vector<std::string> emulator = emulator_words();
  std::vector<char*> argv;
  for (std::string& word : emulator) argv.push_back(word.data());
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Pipes rather than files: a file would be bound by the child's file-size
  // limit, which is meant for its output file alone.
  int output_pipe[2];
  int error_pipe[2];
  if (pipe(output_pipe) != 0 || pipe(error_pipe) != 0) std::abort();
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(126);
    umask(options.umask);
    limit(RLIMIT_FSIZE, options.file_size_limit);
    limit(RLIMIT_AS, options.address_space_limit);
    // SIGXFSZ keeps its default action: the program itself must turn an
    // oversized write into a reported failure rather than be killed by it.
    signal(SIGXFSZ, SIG_DFL);
    // A pending alarm survives exec, so the timeout goes on counting in the program itself.
    alarm(options.timeout_seconds);
    dup2(output_pipe[1], STDOUT_FILENO);
    dup2(error_pipe[1], STDERR_FILENO);
    close(output_pipe[0]);
    close(output_pipe[1]);
    close(error_pipe[0]);
    close(error_pipe[1]);
    // execvp returns only on failure, so a program that cannot be started shows up as exit status
    // 127.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // While the parent holds a write end, read never reports end of file and the loop below would
  // not finish.
  close(output_pipe[1]);
  close(error_pipe[1]);
  RunResult result{-1, 0, {}, {}};
  // Both pipes are read as the child writes, so neither can fill and stall it.
  pollfd pipes[2] = {{output_pipe[0], POLLIN, 0}, {error_pipe[0], POLLIN, 0}};
  std::string* captured[2] = {&result.output, &result.errors};
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (poll(pipes, 2, -1) < 0) {
      if (errno == EINTR) continue;
      std::abort();
    }
    for (int i = 0; i < 2; ++i) {
      // poll skips negative descriptors, which is how a finished pipe drops out. Any event leads
      // to a read, since a hang-up may arrive without POLLIN.
      if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
      char chunk[65536];
      const ssize_t length = read(pipes[i].fd, chunk, sizeof chunk);
      if (length > 0) {
        captured[i]->append(chunk, static_cast<size_t>(length));
      } else if (length == 0 || errno != EINTR) {
        close(pipes[i].fd);
        pipes[i].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::vector<std::string> lines_of(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < output.size()) {
    const size_t end = output.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(output.substr(start));
      break;
    }
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

namespace {

bool matches_from(const char* text, const char* pattern) {
  if (*pattern == '\0') return *text == '\0';
  if (*pattern == '*') {
    // Tries the shortest run first, the empty one included, and tests the terminator too, so a
    // trailing '*' matches.
    for (const char* rest = text;; ++rest) {
      if (matches_from(rest, pattern + 1)) return true;
      if (*rest == '\0') return false;
    }
  }
  if (*pattern == '#') {
    if (*text < '0' || *text > '9') return false;
    // Tries each length of the digit run: for "125" against "#5", taking "1" leaves "25" and
    // fails, taking "12" leaves "5" and matches.
    const char* rest = text;
    while (*rest >= '0' && *rest <= '9') {
      ++rest;
      if (matches_from(rest, pattern + 1)) return true;
    }
    return false;
  }
  return *text == *pattern && matches_from(text + 1, pattern + 1);
}

}  // namespace

bool matches_pattern(const std::string& text, const std::string& pattern) {
  return matches_from(text.c_str(), pattern.c_str());
}
