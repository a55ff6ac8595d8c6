/*
 * Runs the two programs in a scratch folder and holds their exit status, printed lines and
 * resulting files to exact expectations. A test writes its inputs, calls run with names relative
 * to that folder, and reads the outputs back. Streams and their decoded forms come from program(),
 * so one test body serves both codecs, and reports_full_runs selects the one output line that
 * differs. Round trips delete the original between the two runs; otherwise a second run that wrote
 * nothing would still pass. Speeds of non-empty runs vary, so those lines are compared by shape or
 * left out.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "program_test.h"

namespace {

using Cli = ProgramTest;

// The spinner shows how many progress lines came before: "|" when there was none, "/" after one.
// This line ends in a newline, whereas a progress line ends in a carriage return.
std::string closing_line(const char* spinner) {
  return std::string(spinner) + "; Each rotation means 64KB are encoded; Done 100%\n";
}

// The mask keeps the setuid, setgid and sticky bits beside the nine permission bits, so a special
// bit that leaked into an output would show as 06755 instead of 0755. stat follows symlinks, so
// for a link this reports its target.
mode_t permissions_of(const std::string& path) {
  struct stat status;
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Varied enough text to give both encoders matches of every kind.
std::string sample_text() {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i % 7) + ": the quick brown fox " + std::to_string(i) + "\n";
  return text;
}

// The line patterns must be able to fail, or the checks below prove nothing.
TEST(LinePattern, RefusesWhatItShouldRefuse) {
  // A # needs at least one digit and takes no sign, and the pattern has to cover the whole line,
  // so the trailing "extra" is refused. The 0x before * is literal text.
  EXPECT_TRUE(matches_pattern("rate: 120 MB/s.", "rate: # MB/s."));
  EXPECT_FALSE(matches_pattern("rate: -1 MB/s.", "rate: # MB/s."));
  EXPECT_FALSE(matches_pattern("rate:  MB/s.", "rate: # MB/s."));
  EXPECT_FALSE(matches_pattern("rate: 12 MB/s. extra", "rate: # MB/s."));
  EXPECT_TRUE(matches_pattern("at 0x7f00 ... OK", "at 0x* ... OK"));
  EXPECT_FALSE(matches_pattern("at 7f00 ... OK", "at 0x* ... OK"));
}

TEST_P(Cli, NoArgumentPrintsBannerAndUsage) {
  const RunResult result = run({});
  EXPECT_EQ(result.exit_status, 13);
  EXPECT_EQ(result.output, banner_line() + "Usage: Quelvoran filename\n");
}

TEST_P(Cli, MissingInputIsNamedAsTyped) {
  const RunResult result = run({"./absent.txt"});
  EXPECT_EQ(result.exit_status, 13);
  // The message repeats the argument with its leading "./", so the name must not be normalized
  // before it is printed.
  EXPECT_EQ(result.output, banner_line() + "Quelvoran: Can't open './absent.txt' file.\n");
  EXPECT_TRUE(snapshot_tree(root_).empty());
}

TEST_P(Cli, EmptyFileCompressesToAnEmptyStream) {
  write_file(at("empty"), "");
  const RunResult result = run({"empty"});
  EXPECT_EQ(result.exit_status, 0);
  const std::string full_runs = program().reports_full_runs ? "NumberOfFullLiterals (lower-the-better): 0\n" : "";
  // The rate is compared exactly here: with no bytes it must be 0 however short the measured time,
  // which rules out a division by zero elapsed time showing up in the output.
  EXPECT_EQ(result.output, banner_line() + "Compressing 0 bytes ...\n" + closing_line("|") + full_runs +
                               "RAM-to-RAM performance: 0 KB/s.\n");
  EXPECT_EQ(read_file(at("empty.Quelvoran")), "");
}

TEST_P(Cli, EmptyStreamDecompressesToAnEmptyFile) {
  write_file(at("empty.Quelvoran"), "");
  const RunResult result = run({"empty.Quelvoran"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, banner_line() + "Decompressing 0 bytes ...\nRAM-to-RAM performance: 0 MB/s.\n");
  EXPECT_EQ(read_file(at("empty")), "");
}

TEST_P(Cli, DecompressionModeLineShowsTheCompressedSize) {
  write_file(at("data.Quelvoran"), program().valid_stream);
  const RunResult result = run({"data.Quelvoran"});
  EXPECT_EQ(result.exit_status, 0);
  const std::vector<std::string> lines = lines_of(result.output);
  ASSERT_EQ(lines.size(), 3u) << result.output;
  EXPECT_EQ(lines[0] + "\n", banner_line());
  // The number is the size of the stream, 12 bytes for Trevalin and 23 for Morsquet, and not the
  // 18 and 27 bytes they decode to.
  EXPECT_EQ(lines[1], "Decompressing " + std::to_string(program().valid_stream.size()) + " bytes ...");
  EXPECT_TRUE(matches_pattern(lines[2], "RAM-to-RAM performance: # MB/s.")) << lines[2];
  EXPECT_EQ(read_file(at("data")), program().valid_decoded);
}

TEST_P(Cli, CompressionReportsAndRoundTrips) {
  const std::string text = sample_text();
  write_file(at("notes.txt"), text);
  const RunResult result = run({"notes.txt"});
  EXPECT_EQ(result.exit_status, 0);
  const std::vector<std::string> lines = lines_of(result.output);
  // Banner, size, closing line and rate make four; Trevalin adds its literal count just before the
  // rate, which is why the rate is looked up with lines.back().
  const size_t expected_lines = program().reports_full_runs ? 5 : 4;
  ASSERT_EQ(lines.size(), expected_lines) << result.output;
  EXPECT_EQ(lines[1], "Compressing " + std::to_string(text.size()) + " bytes ...");
  EXPECT_EQ(lines[2] + "\n", closing_line("|"));  // under 64 KiB: no progress line
  if (program().reports_full_runs) {
    EXPECT_TRUE(matches_pattern(lines[3], "NumberOfFullLiterals (lower-the-better): #"))
        << lines[3];
  }
  EXPECT_TRUE(matches_pattern(lines.back(), "RAM-to-RAM performance: # KB/s."))
      << lines.back();
  const std::string stream = read_file(at("notes.txt.Quelvoran"));
  EXPECT_LT(stream.size(), text.size());

  ASSERT_EQ(unlink(at("notes.txt").c_str()), 0);
  EXPECT_EQ(run({"notes.txt.Quelvoran"}).exit_status, 0);
  EXPECT_EQ(read_file(at("notes.txt")), text);
}

// 64 KiB without a repeated 8-byte string: literals only.
std::string literal_only_64_kib() {
  std::string data(65536, '\0');
  // The three shifts below are a xorshift generator. Its state must start non-zero, since zero
  // would stay zero and fill the data with one repeated byte. The fixed seed gives the same bytes
  // in every run, which the exact counts in the test below rely on.
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (char& byte : data) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<char>(state >> 56);
  }
  return data;
}

TEST_P(Cli, ProgressTurnsOncePer64KiB) {
  const std::string data = literal_only_64_kib();
  write_file(at("noise"), data);
  const RunResult result = run({"noise"});
  EXPECT_EQ(result.exit_status, 0);
  // The one progress line ends in a carriage return; the closing line has
  // the spinner one step on. 65,536 literals fill 2,114 runs of 31.
  const std::string full_runs =
      program().reports_full_runs ? "NumberOfFullLiterals (lower-the-better): 2114\n" : "";
  const std::string expected_start = banner_line() + "Compressing 65536 bytes ...\n" +
                                     "|; Each rotation means 64KB are encoded; Done 100%\r" + closing_line("/") +
                                     full_runs + "RAM-to-RAM performance: ";
  // Only the start is compared, because the measured rate that follows differs from run to run.
  EXPECT_EQ(result.output.substr(0, expected_start.size()), expected_start);
  // 2,114 runs of 31 hold 65,534 literals, and the last 2 need one more run. That run gets a
  // header but is not full, hence 2,115 here against the 2,114 reported. An input with even one
  // match would break both numbers.
  EXPECT_EQ(read_file(at("noise.Quelvoran")).size(), 65536u + 2115u);  // one header per run

  ASSERT_EQ(unlink(at("noise").c_str()), 0);
  EXPECT_EQ(run({"noise.Quelvoran"}).exit_status, 0);
  EXPECT_EQ(read_file(at("noise")), data);
}

TEST_P(Cli, SuffixDecidesTheMode) {
  struct SuffixCase {
    const char* input_name;
    const char* mode_word;
    const char* output_name;
  };
  // The suffix counts only at the very end of the name and with its exact capitals. Files pile up
  // over the cases, so no output name may equal a name already present, or the difference would no
  // longer be a single added file.
  const SuffixCase cases[] = {
      {"data.Quelvoran", "Decompressing", "data"},
      {"data.quelvoran", "Compressing", "data.quelvoran.Quelvoran"},
      {"a.Quelvoran.txt", "Compressing", "a.Quelvoran.txt.Quelvoran"},
      {"Quelvoran", "Compressing", "Quelvoran.Quelvoran"},  // shorter than the suffix
  };
  for (const SuffixCase& c : cases) {
    // Only the name decides: every input holds a valid stream.
    write_file(at(c.input_name), program().valid_stream);
    // Taken anew in each case, after the input is written, so that neither the input nor the
    // earlier cases' files count as changes.
    const TreeSnapshot before = snapshot_tree(root_);
    const RunResult result = run({c.input_name});
    EXPECT_EQ(result.exit_status, 0) << c.input_name;
    const std::vector<std::string> lines = lines_of(result.output);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], std::string(c.mode_word) + " " + std::to_string(program().valid_stream.size()) + " bytes ...");
    EXPECT_EQ(tree_differences(before, snapshot_tree(root_)), std::string("added: ") + c.output_name + "\n");
  }
  EXPECT_EQ(read_file(at("data")), program().valid_decoded);
}

TEST_P(Cli, BareSuffixDerivesAnEmptyOutputName) {
  write_file(at(".Quelvoran"), "");
  const TreeSnapshot before = snapshot_tree(root_);
  const RunResult result = run({".Quelvoran"});
  EXPECT_EQ(result.exit_status, 13);
  // The rate line comes before the failure: the empty name is derived without complaint, decoding
  // finishes, and only the write reports it.
  EXPECT_EQ(result.output, banner_line() +
                               "Decompressing 0 bytes ...\nRAM-to-RAM performance: 0 MB/s.\n"
                               "Quelvoran: Can't write '' file.\n");
  EXPECT_EQ(tree_differences(before, snapshot_tree(root_)), "");
}

TEST_P(Cli, BenchmarkNeedsExactlyTwoArgumentsAndASuccessfulRun) {
  write_file(at("data.Quelvoran"), program().valid_stream);
  write_file(at(".Quelvoran"), "");
  struct CountCase {
    std::vector<std::string> arguments;
    int exit_status;
  };
  // One, three and four arguments succeed without the benchmark, so extra arguments are tolerated
  // and only a count of two matters. The two-argument cases here all fail, which keeps this test
  // short; a successful one would copy 256 GiB.
  const CountCase cases[] = {
      {{"data.Quelvoran"}, 0},
      {{"data.Quelvoran", "x", "y"}, 0},
      {{"data.Quelvoran", "", "", ""}, 0},
      {{"absent", "x"}, 13},      // fails before the codec
      {{".Quelvoran", "x"}, 13},  // fails after it, at the write
  };
  for (const CountCase& c : cases) {
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.exit_status, c.exit_status) << c.arguments.size() << " arguments";
    EXPECT_FALSE(has_benchmark_lines(result.output)) << result.output;
  }
}

TEST_P(Cli, NamesWithSpacesHighBytesAndFullLengthComponents) {
  const std::string names[] = {
      "my notes caf\xC3\xA9 \xFF",
      std::string(245, 'n'),  // with the suffix, 255 bytes: the longest a name may be
      " leading and trailing ",
  };
  for (const std::string& name : names) {
    write_file(at(name + ".Quelvoran"), program().valid_stream);
    EXPECT_EQ(run({name + ".Quelvoran"}).exit_status, 0) << name;
    EXPECT_EQ(read_file(at(name)), program().valid_decoded) << name;

    // Appending the name makes this text differ from valid_decoded and from the other names'
    // texts, so a file left from the first decode cannot pass for the result of the round trip.
    const std::string text = sample_text() + name;
    write_file(at(name), text);
    // Removes the planted stream, so the one decoded at the end of the loop must have been written
    // by the compression run.
    ASSERT_EQ(unlink(at(name + ".Quelvoran").c_str()), 0);
    EXPECT_EQ(run({name}).exit_status, 0) << name;
    ASSERT_EQ(unlink(at(name).c_str()), 0);
    EXPECT_EQ(run({name + ".Quelvoran"}).exit_status, 0) << name;
    EXPECT_EQ(read_file(at(name)), text) << name;
  }
}

// Each output takes its input's permission bits, whatever the umask, in
// both directions; the special bits never pass.
TEST_P(Cli, OutputTakesTheInputsPermissions) {
  const std::string text = sample_text();
  RunOptions options;
  // A file created with the usual 0666 would end up as 0644 under this umask. None of the four
  // modes equals that, so each case fails unless the bits are set on purpose.
  options.umask = 022;
  for (const mode_t mode : {0600u, 0755u, 0640u, 0444u}) {
    // to_string prints the mode in decimal, so 0600 gives the file name data-384.
    const std::string name = "data-" + std::to_string(mode);
    write_file(at(name), text);
    // Set after the content is written, because 0444 would stop an ordinary user from opening the
    // file for writing. The unlink below still works on it, as deleting depends on the folder's
    // permissions.
    ASSERT_EQ(chmod(at(name).c_str(), mode), 0);
    ASSERT_EQ(run({name}, options).exit_status, 0) << name;
    EXPECT_EQ(permissions_of(at(name + ".Quelvoran")), mode) << name;
    ASSERT_EQ(unlink(at(name).c_str()), 0);
    ASSERT_EQ(run({name + ".Quelvoran"}, options).exit_status, 0) << name;
    EXPECT_EQ(read_file(at(name)), text) << name;
    EXPECT_EQ(permissions_of(at(name)), mode) << name;
  }
  write_file(at("setuid.Quelvoran"), program().valid_stream);
  ASSERT_EQ(chmod(at("setuid.Quelvoran").c_str(), 06755), 0);
  ASSERT_EQ(run({"setuid.Quelvoran"}, options).exit_status, 0);
  EXPECT_EQ(permissions_of(at("setuid")), 0755u);
}

TEST_P(Cli, ExistingOutputIsReplacedWhole) {
  write_file(at("data.Quelvoran"), program().valid_stream);
  ASSERT_EQ(chmod(at("data.Quelvoran").c_str(), 0600), 0);
  // The new content is 18 or 27 bytes, so an overwrite that did not cut the file would leave a
  // tail of "o" for the next comparison to catch.
  write_file(at("data"), std::string(1000, 'o'));  // longer than the new content
  ASSERT_EQ(chmod(at("data").c_str(), 0664), 0);
  EXPECT_EQ(run({"data.Quelvoran"}).exit_status, 0);
  EXPECT_EQ(read_file(at("data")), program().valid_decoded);
  EXPECT_EQ(permissions_of(at("data")), 0600u) << "the replaced file takes the input's bits, not its own";

  // Through a symlink: the link stays, the file it names is replaced.
  ASSERT_EQ(mkdir(at("elsewhere").c_str(), 0755), 0);
  write_file(at("elsewhere/real"), "old");
  write_file(at("link.Quelvoran"), program().valid_stream);
  ASSERT_EQ(symlink("elsewhere/real", at("link").c_str()), 0);
  EXPECT_EQ(run({"link.Quelvoran"}).exit_status, 0);
  struct stat status;
  // lstat examines the link itself; stat would follow it and report a regular file even if the
  // link were intact.
  ASSERT_EQ(lstat(at("link").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(read_file(at("elsewhere/real")), program().valid_decoded);
  // The six entries are data, data.Quelvoran, link, link.Quelvoran, the folder elsewhere and
  // elsewhere/real. A new file in this test changes the count.
  EXPECT_EQ(snapshot_tree(root_).size(), 6u) << "a temporary was left behind";
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Cli, ::testing::ValuesIn(kBothPrograms), program_name);

}  // namespace
