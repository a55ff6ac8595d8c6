/*
 * Runs write_output_file on real files, links and devices and judges it by what is on disk
 * afterwards as well as by its result. Each test lays out entries under root_, writes through
 * write_text, then reads back contents, modes or a snapshot of the whole folder. The snapshots
 * also reveal stray entries, which looking at the target alone would miss.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <string>

#include "driver/output_file.h"
#include "scratch_directory.h"

namespace {

using OutputFileTest = ScratchTest;

bool write_text(const std::string& path, const std::string& text, uint32_t permissions = 0644) {
  return write_output_file(path, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                           permissions);
}

// lstat reports on a link itself, where stat would follow it and S_ISLNK could never hold. The
// file type bits are included, so callers comparing permissions mask them off.
mode_t mode_of(const std::string& path) {
  struct stat status;
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode;
}

// The output takes the bits it is given, whatever the umask, new or
// replacing a file of another mode; the special bits never pass.
TEST_F(OutputFileTest, OutputGetsExactlyThePermissionBitsGiven) {
  struct Case {
    const char* name;
    mode_t old_mode;  // 0: no file there before
    uint32_t given;
    mode_t expected;
  };
  const Case cases[] = {
      {"private", 0, 0600, 0600},
      {"executable", 0, 0755, 0755},
      {"read-only", 0, 0444, 0444},
      {"special-bits", 0, 07755, 0755},
      {"replaced-wider", 0666, 0600, 0600},
      {"replaced-narrower", 0600, 0754, 0754},
  };
  // A strict mask makes the test bite: a file merely created with 0755 under 077 would end up
  // 0700. The mask belongs to the whole process, so it is put back after the loop.
  const mode_t old_mask = umask(077);
  for (const Case& c : cases) {
    if (c.old_mode != 0) {
      // Longer than the new text, so overwriting without truncating would leave a tail that the
      // content check sees.
      write_file(at(c.name), "old content that is longer");
      // chmod ignores the umask; creating the file with 0666 under 077 would give only 0600.
      ASSERT_EQ(chmod(at(c.name).c_str(), c.old_mode), 0);
    }
    EXPECT_TRUE(write_text(at(c.name), "new", c.given)) << c.name;
    EXPECT_EQ(read_file(at(c.name)), "new") << c.name;
    // 07777 keeps the set-id and sticky bits in the comparison; 0777 would hide one that got
    // through.
    EXPECT_EQ(mode_of(at(c.name)) & 07777, c.expected) << c.name;
  }
  umask(old_mask);
  EXPECT_EQ(snapshot_tree(root_).size(), std::size(cases)) << "a temporary was left behind";
}

TEST_F(OutputFileTest, SymlinkToARegularFileStaysASymlink) {
  ASSERT_EQ(mkdir(at("real").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(at("links").c_str(), 0755), 0);
  write_file(at("real/target"), "old");
  // A relative link resolves from its own folder, then through a second link.
  ASSERT_EQ(symlink("../real/target", at("links/first").c_str()), 0);
  ASSERT_EQ(symlink("links/first", at("second").c_str()), 0);
  ASSERT_TRUE(write_text(at("second"), "new"));
  EXPECT_TRUE(S_ISLNK(mode_of(at("second"))));
  EXPECT_TRUE(S_ISLNK(mode_of(at("links/first"))));
  EXPECT_EQ(read_file(at("real/target")), "new");
  // The two folders, the target and the two links: a sixth entry would be a leftover.
  EXPECT_EQ(snapshot_tree(root_).size(), 5u);
}

// The link's relative target resolves beside it, so the new file appears as created in root_ and
// the link stays.
TEST_F(OutputFileTest, DanglingSymlinkCreatesItsTarget) {
  ASSERT_EQ(symlink("created", at("link").c_str()), 0);
  ASSERT_TRUE(write_text(at("link"), "bytes"));
  EXPECT_TRUE(S_ISLNK(mode_of(at("link"))));
  EXPECT_EQ(read_file(at("created")), "bytes");
}

// /dev/null accepts every write and /dev/full fails each with no space left, so the second call
// must report failure. Replacing either link with a regular file would fail the S_ISLNK checks.
TEST_F(OutputFileTest, DevicesAreWrittenInPlace) {
  ASSERT_EQ(symlink("/dev/null", at("null").c_str()), 0);
  EXPECT_TRUE(write_text(at("null"), "discarded"));
  ASSERT_EQ(symlink("/dev/full", at("full").c_str()), 0);
  EXPECT_FALSE(write_text(at("full"), "no room"));
  EXPECT_TRUE(S_ISLNK(mode_of(at("null"))));
  EXPECT_TRUE(S_ISLNK(mode_of(at("full"))));
}

TEST_F(OutputFileTest, TargetsThatCannotBeWrittenLeaveEverythingAsItWas) {
  write_file(at("plain"), "a regular file");
  ASSERT_EQ(mkdir(at("folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink("loop-b", at("loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", at("loop-b").c_str()), 0);
  ASSERT_EQ(symlink("plain/x", at("below-a-file").c_str()), 0);
  // Taken once the setup is complete, or the setup's own entries would show as differences.
  // Entries carry inode and modification time, so even a rewrite with identical bytes would be
  // noticed.
  const TreeSnapshot before = snapshot_tree(root_);
  const std::string cases[] = {
      "",  // the bare suffix decompresses to an empty name
      at("folder"),
      at("folder/"),
      at("plain/x"),
      at("missing-folder/x"),
      at("missing-folder/"),
      at("loop-a"),
      at("below-a-file"),
  };
  for (const std::string& name : cases) EXPECT_FALSE(write_text(name, "bytes")) << "'" << name << "'";
  EXPECT_EQ(tree_differences(before, snapshot_tree(root_)), "");
}

}  // namespace
