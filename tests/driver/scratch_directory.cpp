/*
 * Gives the driver tests a private folder and the means to fill, inspect and remove it.
 * ScratchTest creates the folder before each test and deletes its tree afterwards. Tree walks go
 * through directory descriptors and names relative to them, not through ever longer paths. A
 * snapshot maps relative paths to entry states, and tree_differences turns two of them into text
 * that is empty when nothing changed.
 */
#include "scratch_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << "cannot read " << path;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(file.good()) << "cannot write " << path;
}

// Builds depth nested folders, each named component, with one file at the bottom, and returns the
// file's path relative to root. Every call names a single component, so the whole path may grow
// beyond what one system call accepts.
std::string create_nested_file(const std::string& root, int depth, const std::string& component,
                               const std::string& file_name, const std::string& bytes) {
  int directory = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(directory, 0);
  std::string relative;
  for (int level = 0; level < depth; ++level) {
    EXPECT_EQ(mkdirat(directory, component.c_str(), 0755), 0) << "level " << level;
    // The child is opened before its parent is closed, because the lookup needs the parent.
    // However deep the nesting, at most two folder descriptors are held here.
    const int next = openat(directory, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(next, 0);
    close(directory);
    directory = next;
    relative += component + "/";
  }
  const int file = openat(directory, file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(file, 0);
  EXPECT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(file);
  close(directory);
  return relative + file_name;
}

namespace {

// Empties a folder depth first, as a folder can be unlinked only once it is empty. Entries that
// cannot be read or removed are passed over, and the caller keeps ownership of the descriptor.
void remove_contents(int directory) {
  // closedir also closes the descriptor its stream was built on. The duplicate takes that, leaving
  // directory usable for the calls below and for the caller.
  DIR* listing = fdopendir(dup(directory));
  if (listing == nullptr) return;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    // Following these two would recurse into the folder itself or climb out of it.
    if (name == "." || name == "..") continue;
    struct stat status;
    // Links are not followed, so a link to a folder is deleted as a link and the folder's contents
    // stay untouched.
    if (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      const int child = openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) {
        remove_contents(child);
        close(child);
      }
      unlinkat(directory, name.c_str(), AT_REMOVEDIR);
    } else {
      unlinkat(directory, name.c_str(), 0);
    }
  }
  closedir(listing);
}

// Returns through a parameter because the fatal ASSERT macros work only in functions returning
// void. Such a failure leaves just the current level of the recursion.
void snapshot_into(int directory, const std::string& prefix, TreeSnapshot& snapshot) {
  DIR* listing = fdopendir(dup(directory));
  ASSERT_NE(listing, nullptr);
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status;
    ASSERT_EQ(fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW), 0);
    // Kind 'o' stays for anything that is not a regular file, link or folder, such as a device.
    // Seconds and nanoseconds merge into one number: 2 s and 5 ns give 2000000005.
    EntryState state{'o', status.st_mode, status.st_ino, status.st_size,
                     int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec, {}};
    const std::string path = prefix + name;
    if (S_ISREG(status.st_mode)) {
      state.kind = 'f';
      // Content is kept only up to 1 MiB; a larger file is represented by its metadata alone.
      if (status.st_size <= (1 << 20)) {
        const int file = openat(directory, name.c_str(), O_RDONLY | O_CLOEXEC);
        char chunk[65536];
        ssize_t length;
        while ((length = read(file, chunk, sizeof chunk)) > 0) state.content.append(chunk, static_cast<size_t>(length));
        close(file);
      }
    } else if (S_ISLNK(status.st_mode)) {
      state.kind = 'l';
      char target[8192];
      // readlinkat adds no terminating zero, so the returned length is what bounds the text.
      const ssize_t length = readlinkat(directory, name.c_str(), target, sizeof target);
      if (length > 0) state.content.assign(target, static_cast<size_t>(length));
    } else if (S_ISDIR(status.st_mode)) {
      state.kind = 'd';
      state.modified_ns = 0;  // a directory's time moves whenever a temporary comes and goes
      const int child = openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      snapshot_into(child, path + "/", snapshot);
      close(child);
    }
    snapshot[path] = state;
  }
  closedir(listing);
}

}  // namespace

// O_NOFOLLOW keeps a root that is itself a link from being emptied through it. rmdir removes only
// an empty folder, so anything left inside keeps root in place.
void remove_tree(const std::string& root) {
  const int directory = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory >= 0) {
    remove_contents(directory);
    close(directory);
  }
  rmdir(root.c_str());
}

TreeSnapshot snapshot_tree(const std::string& root) {
  TreeSnapshot snapshot;
  const int directory = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(directory, 0);
  snapshot_into(directory, "", snapshot);
  close(directory);
  return snapshot;
}

// The first pass finds removed and changed entries, the second those that are new. A renamed file
// therefore appears twice, as removed and as added.
std::string tree_differences(const TreeSnapshot& before, const TreeSnapshot& after) {
  std::string differences;
  for (const auto& [path, state] : before) {
    const auto found = after.find(path);
    if (found == after.end()) {
      differences += "removed: " + path + "\n";
    } else if (!(found->second == state)) {
      differences += "changed: " + path + "\n";
    }
  }
  for (const auto& [path, state] : after) {
    if (before.find(path) == before.end()) differences += "added: " + path + "\n";
  }
  return differences;
}

void ScratchTest::SetUp() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the folder would be created directly under the root
  // directory.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quelvoran-test-XXXXXX";
  // mkdtemp replaces the six X in the string itself. root_ is set only after it succeeds, so after
  // a failure it stays empty and TearDown removes nothing.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
}

void ScratchTest::TearDown() {
  if (!root_.empty()) remove_tree(root_);
}
