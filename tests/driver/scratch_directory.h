// A fresh temporary folder per test, and what the tests need to set it up
// and to tell exactly what a run left in it.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Creates component/component/... depth levels deep below root with the file
// file_name at the bottom, by descriptor so the whole may exceed PATH_MAX, and
// returns the file's path relative to root.
std::string create_nested_file(const std::string& root, int depth, const std::string& component,
                               const std::string& file_name, const std::string& bytes);

// Removes root and everything below it, however deep.
void remove_tree(const std::string& root);

// What a folder holds, entry by entry, so that a run that should change
// nothing can be checked to have changed nothing.
struct EntryState {
  char kind;  // 'f' regular, 'd' directory, 'l' symlink, 'o' other
  mode_t mode;
  ino_t inode;
  int64_t size;
  int64_t modified_ns;
  std::string content;  // regular files up to 1 MiB; the link target for 'l'
  bool operator==(const EntryState&) const = default;
};
using TreeSnapshot = std::map<std::string, EntryState>;

TreeSnapshot snapshot_tree(const std::string& root);
// Empty when equal; otherwise one line per entry added, removed or changed.
std::string tree_differences(const TreeSnapshot& before, const TreeSnapshot& after);

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string at(const std::string& name) const { return root_ + "/" + name; }

  std::string root_;
};
