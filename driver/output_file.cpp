#include "driver/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

enum class TargetKind { kMissing, kRegular, kOther, kUnreachable };

struct Target {
  TargetKind kind;
  std::string path;  // output_name with every symlink resolved
  struct stat status;
};

// The same hop limit as the kernel's, so a loop fails the same way.
constexpr int kMaxSymlinkHops = 40;

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string last_component_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool read_symlink(const std::string& path, std::string& link_target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) < buffer.size()) {
      link_target.assign(buffer.data(), static_cast<size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);  // possibly truncated: try again larger
  }
}

// Follows symlinks by hand rather than with realpath(), which refuses a
// dangling link; fopen("wb") would create the file such a link names.
Target resolve_target(const std::string& output_name) {
  Target target{TargetKind::kUnreachable, output_name, {}};
  for (int hop = 0; hop <= kMaxSymlinkHops; ++hop) {
    if (lstat(target.path.c_str(), &target.status) != 0) {
      target.kind = errno == ENOENT ? TargetKind::kMissing : TargetKind::kUnreachable;
      return target;
    }
    if (S_ISREG(target.status.st_mode)) {
      target.kind = TargetKind::kRegular;
      return target;
    }
    if (!S_ISLNK(target.status.st_mode)) {
      target.kind = TargetKind::kOther;
      return target;
    }
    std::string link_target;
    if (!read_symlink(target.path, link_target)) return target;
    if (link_target.empty() || link_target[0] == '/') {
      target.path = link_target;
    } else {
      target.path = directory_of(target.path) + "/" + link_target;
    }
  }
  target.kind = TargetKind::kUnreachable;
  return target;
}

bool write_and_close(std::FILE* file, const uint8_t* bytes, uint32_t count) {
  const size_t written = std::fwrite(bytes, 1, count, file);
  const bool closed = std::fclose(file) == 0;  // a full disk may show only here
  return written == count && closed;
}

// What fopen("wb") does, for targets that cannot be replaced by a rename.
bool write_in_place(const std::string& path, const uint8_t* bytes, uint32_t count) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  return file != nullptr && write_and_close(file, bytes, count);
}

// Creates a new file beside the target. The name is short so that it fits
// the directory even when the target's own name is at the length limit.
int create_temporary(int directory, std::string& temporary_name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_name = ".Quelvoran-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
    // Private from its first moment: the final bits come by fchmod.
    const int descriptor =
        openat(directory, temporary_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

// While a temporary exists, the signals that ask a program to stop are held
// back: they take effect once the temporary is renamed or removed, so an
// interrupted run leaves neither a partial file nor a stray temporary. An
// output beyond the file-size limit fails the write instead of killing the
// run with SIGXFSZ before it can clean up.
struct HeldSignals {
  sigset_t previous_mask;
  struct sigaction previous_file_size_action;
};

HeldSignals hold_signals() {
  HeldSignals held;
  sigset_t stopping;
  sigemptyset(&stopping);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&stopping, signal_number);
  sigprocmask(SIG_BLOCK, &stopping, &held.previous_mask);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &held.previous_file_size_action);
  return held;
}

void release_signals(const HeldSignals& held) {
  sigaction(SIGXFSZ, &held.previous_file_size_action, nullptr);
  sigprocmask(SIG_SETMASK, &held.previous_mask, nullptr);
}

bool write_beside_and_rename(int directory, const Target& target, const std::string& name, const uint8_t* bytes,
                             uint32_t count, uint32_t permissions) {
  std::string temporary_name;
  const int descriptor = create_temporary(directory, temporary_name);
  if (descriptor < 0) return false;

  bool complete = fchmod(descriptor, static_cast<mode_t>(permissions & kPermissionBits)) == 0;
  if (complete && target.kind == TargetKind::kRegular) {
    const struct stat& old = target.status;
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
      if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
        // Only the owner or root may hand a file on; otherwise it is ours.
      }
    }
  }
  std::FILE* file = complete ? fdopen(descriptor, "wb") : nullptr;
  if (file == nullptr) {
    close(descriptor);
    complete = false;
  } else {
    complete = write_and_close(file, bytes, count);
  }
  complete = complete && renameat(directory, temporary_name.c_str(), directory, name.c_str()) == 0;
  if (!complete) unlinkat(directory, temporary_name.c_str(), 0);
  return complete;
}

bool replace_by_rename(const Target& target, const uint8_t* bytes, uint32_t count, uint32_t permissions) {
  const std::string name = last_component_of(target.path);
  if (name.empty()) return false;
  // fopen("wb") would fail on a file we may not write; so do we, rather than
  // replace it behind its owner's back.
  if (target.kind == TargetKind::kRegular && access(target.path.c_str(), W_OK) != 0) return false;

  // Working relative to a descriptor of the directory keeps the temporary
  // and the rename in the same place, and paths no longer than the target's.
  const int directory = open(directory_of(target.path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return false;
  const HeldSignals held = hold_signals();
  const bool complete = write_beside_and_rename(directory, target, name, bytes, count, permissions);
  release_signals(held);
  close(directory);
  return complete;
}

}  // namespace

bool write_output_file(const std::string& output_name, const uint8_t* bytes, uint32_t count, uint32_t permissions) {
  if (output_name.empty()) return false;
  const Target target = resolve_target(output_name);
  switch (target.kind) {
    case TargetKind::kMissing:
    case TargetKind::kRegular:
      return replace_by_rename(target, bytes, count, permissions);
    case TargetKind::kOther:
    case TargetKind::kUnreachable:
      break;
  }
  // A device, a FIFO or a directory, or a name lstat cannot reach: write as
  // fopen("wb") would; for the unreachable that fails as it would have.
  return write_in_place(output_name, bytes, count);
}
