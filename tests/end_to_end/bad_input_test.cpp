// Every kind of bad input through both programs. Each row must end with its
// one line, status 13, and the folder exactly as it was before the run: no
// output created, no existing file changed, no temporary left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "program_test.h"

namespace {

// Three damaged-stream rows and the failed-write row plant this as `data`, the name their output
// would take, so the before-and-after comparison has something to lose.
constexpr const char* kPrecious = "an existing output that a failed run must not touch\n";

// Rows fill this by position, so the field order is part of each initializer below: the two
// trailing {} mean default run options and no skip reason. last_line is compared whole with the
// last printed line and carries no newline.
struct Scenario {
  std::vector<std::string> arguments;
  std::string last_line;
  RunOptions options;
  std::string skip_reason;  // non-empty: the row cannot run here
};

struct BadInputRow {
  const char* name;
  // Prepares the folder and says how to run and what must be printed.
  std::function<Scenario(const std::string& folder, const ProgramUnderTest& program)> prepare;
};

std::string in(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// truncate sets the length without writing data, so files of gigabytes cost next to no disk space.
// The function returns void because ASSERT_EQ requires it; a failed assertion leaves this function
// only, and the row goes on.
void make_sparse_file(const std::string& path, off_t size) {
  write_file(path, "");
  ASSERT_EQ(truncate(path.c_str(), size), 0);
}

// Decompressing data.Quelvoran, holding stream, while data already exists.
Scenario damaged_stream_beside_an_existing_output(const std::string& folder, const std::string& stream) {
  // Stripping the suffix from data.Quelvoran gives data, so a program that opened its output
  // before the decode had succeeded would destroy kPrecious.
  write_file(in(folder, "data.Quelvoran"), stream);
  write_file(in(folder, "data"), kPrecious);
  return {{"data.Quelvoran"}, "Quelvoran: Can't decode 'data.Quelvoran' file.", {}, {}};
}

// GCC defines __SANITIZE_ADDRESS__, while Clang answers through __has_feature. The second test is
// nested because a preprocessor without __has_feature could not parse it in the same condition.
// The answer describes the build of this test, not that of the program it starts.
bool running_under_address_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

const BadInputRow kRows[] = {
    {"DirectoryAsInput",
     [](const std::string& folder, const ProgramUnderTest&) {
       mkdir(in(folder, "folder").c_str(), 0755);
       return Scenario{{"folder"}, "Quelvoran: Can't read 'folder' file: not a regular file.", {}, {}};
     }},
    {"DirectoryWithTheSuffixAsInput",
     [](const std::string& folder, const ProgramUnderTest&) {
       mkdir(in(folder, "folder.Quelvoran").c_str(), 0755);
       return Scenario{{"folder.Quelvoran"}, "Quelvoran: Can't read 'folder.Quelvoran' file: not a regular file.", {}, {}};
     }},
    {"FifoAsInputDoesNotWait",
     [](const std::string& folder, const ProgramUnderTest&) {
       // This pipe has no writer, and an ordinary blocking open for reading would wait for one.
       // The run must therefore end with the message instead of hanging.
       mkfifo(in(folder, "pipe").c_str(), 0644);
       return Scenario{{"pipe"}, "Quelvoran: Can't read 'pipe' file: not a regular file.", {}, {}};
     }},
    {"MissingFile",
     [](const std::string&, const ProgramUnderTest&) {
       return Scenario{{"absent.txt"}, "Quelvoran: Can't open 'absent.txt' file.", {}, {}};
     }},
    {"MissingFileWithSpacesAndHighBytes",
     [](const std::string&, const ProgramUnderTest&) {
       return Scenario{{"no such caf\xC3\xA9 \xFF"}, "Quelvoran: Can't open 'no such caf\xC3\xA9 \xFF' file.", {}, {}};
     }},
    {"FileInAMissingFolder",
     [](const std::string&, const ProgramUnderTest&) {
       return Scenario{{"no-such-folder/data.txt"}, "Quelvoran: Can't open 'no-such-folder/data.txt' file.", {}, {}};
     }},
    {"PathLongerThanPathMax",
     [](const std::string& folder, const ProgramUnderTest&) {
       // 21 levels of 200 characters: 4,221 bytes, past the 4,096 a path may have.
       const std::string path = create_nested_file(folder, 21, std::string(200, 'd'), "data.txt", "some text");
       return Scenario{{path}, "Quelvoran: Can't open '" + path + "' file.", {}, {}};
     }},
    {"InputOf2GiB",
     [](const std::string& folder, const ProgramUnderTest&) {
       // 2^31 is 2,147,483,648 bytes, exactly 2 GiB and so the smallest size this message covers.
       // off_t{1} makes the shift happen in the file-size type instead of in int.
       make_sparse_file(in(folder, "huge"), off_t{1} << 31);
       return Scenario{{"huge"}, "Quelvoran: Can't read 'huge' file: 2 GiB or larger.", {}, {}};
     }},
    {"StreamOver2GiB",
     [](const std::string& folder, const ProgramUnderTest&) {
       // 2^32 + 5 would become 5 if the size were narrowed to 32 bits before the check, and the
       // file would then pass for a tiny stream.
       make_sparse_file(in(folder, "huge.Quelvoran"), (off_t{1} << 32) + 5);
       return Scenario{{"huge.Quelvoran"}, "Quelvoran: Can't read 'huge.Quelvoran' file: 2 GiB or larger.", {}, {}};
     }},
    {"TooLargeToCompress",
     [](const std::string& folder, const ProgramUnderTest&) {
       // One byte above the limit named in the message, and still far below 2 GiB, so this row
       // reaches the compression limit and not the general size check of the two rows above.
       make_sparse_file(in(folder, "large"), 1040203265);
       return Scenario{{"large"}, "Quelvoran: Can't compress 'large' file: larger than 1040203264 bytes.", {}, {}};
     }},
    {"ShortRead",
     [](const std::string& folder, const ProgramUnderTest&) {
       // sysfs reports 4,096 bytes for files that hold a few.
       const char* kSysfsFile = "/sys/kernel/uevent_seqnum";
       symlink(kSysfsFile, in(folder, "short").c_str());
       Scenario scenario{{"short"}, "Quelvoran: Can't read 'short' file.", {}, {}};
       struct stat status;
       // The row depends on a reported size of exactly 4,096 that the read then falls short of.
       // Where stat fails or gives another size, that mismatch is not assured, so the row is
       // skipped instead of failing.
       if (stat(kSysfsFile, &status) != 0 || status.st_size != 4096) scenario.skip_reason = "no sysfs here";
       return scenario;
     }},
    {"NoMemoryForTheDecompressionBuffer",
     [](const std::string& folder, const ProgramUnderTest& program) {
       write_file(in(folder, "data.Quelvoran"), program.valid_stream);
       Scenario scenario{{"data.Quelvoran"}, "Quelvoran: Not enough memory for 'data.Quelvoran' file.", {}, {}};
       // The valid streams decode to only 18 and 27 bytes, yet 512 MiB of address space must be
       // too little: the row counts on a decompression buffer that does not shrink to fit its
       // data.
       scenario.options.address_space_limit = uint64_t{512} << 20;
       if (running_under_address_sanitizer()) scenario.skip_reason = "the sanitizer needs more address space";
       return scenario;
     }},
    {"NoMemoryForTheBenchmarkPool",
     [](const std::string& folder, const ProgramUnderTest& program) {
       write_file(in(folder, "data.txt"), "small enough to compress in 32 MiB");
       // Having exactly two arguments is what asks for the benchmark; the word itself does not
       // matter. As the folder must end unchanged, the pool has to be refused before
       // data.txt.Quelvoran is put in place.
       Scenario scenario{{"data.txt", "benchmark"}, "Quelvoran: Not enough memory for 'data.txt' file.", {}, {}};
       // Room for the buffers and the encoder's workspace, not for the pool.
       scenario.options.address_space_limit = (uint64_t{256} << 20) + program.workspace_bytes;
       if (running_under_address_sanitizer()) scenario.skip_reason = "the sanitizer needs more address space";
       return scenario;
     }},
    {"NoMemoryForTheEncoderWorkspace",
     [](const std::string& folder, const ProgramUnderTest& program) {
       write_file(in(folder, "data.txt"), "small enough to compress in 32 MiB");
       Scenario scenario{{"data.txt"}, "Quelvoran: Not enough memory for 'data.txt' file.", {}, {}};
       // Room for the program and its buffers (about 41 MiB for a small
       // input, most of it the 32 MiB output buffer) and half the
       // workspace, which the driver takes before reading the input. A
       // workspace below 32 MiB leaves too thin a margin either way.
       scenario.options.address_space_limit = (uint64_t{48} << 20) + program.workspace_bytes / 2;
       // For a workspace of W MiB the run needs about 41 + W and gets 48 + W/2, so it falls short
       // by W/2 - 7. At 32 MiB that is 73 needed against 64 allowed; at 14 MiB both sides are 55
       // and the allocation could succeed.
       if (program.workspace_bytes < (uint64_t{32} << 20)) {
         scenario.skip_reason = "a workspace this small fits beside the buffers";
       }
       if (running_under_address_sanitizer()) scenario.skip_reason = "the sanitizer needs more address space";
       return scenario;
     }},
    {"OutputIsADirectory",
     [](const std::string& folder, const ProgramUnderTest&) {
       write_file(in(folder, "data.txt"), "some text");
       mkdir(in(folder, "data.txt.Quelvoran").c_str(), 0755);
       return Scenario{{"data.txt"}, "Quelvoran: Can't write 'data.txt.Quelvoran' file.", {}, {}};
     }},
    {"OutputBelowARegularFile",
     [](const std::string& folder, const ProgramUnderTest&) {
       // The output name leads, through a symlink, under a plain file.
       write_file(in(folder, "data.txt"), "some text");
       write_file(in(folder, "plain"), "a regular file, not a folder");
       // The link's target is resolved from the link's own folder, and `plain` is a file, so
       // nothing can be created at plain/x. The link itself must survive the failed run.
       symlink("plain/x", in(folder, "data.txt.Quelvoran").c_str());
       return Scenario{{"data.txt"}, "Quelvoran: Can't write 'data.txt.Quelvoran' file.", {}, {}};
     }},
    {"BareSuffixInAFolderDecodesToTheFolder",
     [](const std::string& folder, const ProgramUnderTest&) {
       mkdir(in(folder, "sub").c_str(), 0755);
       // An empty stream is valid and decodes to nothing, so the decoder raises no error. What
       // remains after the suffix is stripped is `sub/`, a folder, and the failure comes from the
       // write.
       write_file(in(folder, "sub/.Quelvoran"), "");
       return Scenario{{"sub/.Quelvoran"}, "Quelvoran: Can't write 'sub/' file.", {}, {}};
     }},
    {"OutputFillsUp",
     [](const std::string& folder, const ProgramUnderTest& program) {
       write_file(in(folder, "data.Quelvoran"), program.valid_stream);
       // /dev/full can be opened for writing, but each write reports a full disk. This reaches the
       // error path after a successful open, unlike the three rows above.
       symlink("/dev/full", in(folder, "data").c_str());
       return Scenario{{"data.Quelvoran"}, "Quelvoran: Can't write 'data' file.", {}, {}};
     }},
    {"FailedWriteKeepsTheExistingOutput",
     [](const std::string& folder, const ProgramUnderTest& program) {
       write_file(in(folder, "data.Quelvoran"), program.valid_stream);
       // Writing fails partway, and an output truncated and rewritten in place would by then have
       // lost this content. The limit of 4 bytes is below both decoded sizes, 18 and 27.
       write_file(in(folder, "data"), kPrecious);
       Scenario scenario{{"data.Quelvoran"}, "Quelvoran: Can't write 'data' file.", {}, {}};
       scenario.options.file_size_limit = 4;  // the decoded file is longer
       return scenario;
     }},
    {"TruncatedStream",
     [](const std::string& folder, const ProgramUnderTest& program) {
       // In both streams the last header promises 10 literals, but the cut leaves 4 of them for
       // Trevalin and 3 for Morsquet.
       return damaged_stream_beside_an_existing_output(folder, program.truncated_stream);
     }},
    {"StreamOfTheOtherProgram",
     [](const std::string& folder, const ProgramUnderTest& program) {
       // Trevalin has decoded 16 bytes when it meets a distance of 131,073, and Morsquet 10 bytes
       // when it meets 2,129. Either copy would start before the decoded data, so the decoder has
       // to compare distance with position.
       return damaged_stream_beside_an_existing_output(folder, program.other_program_stream);
     }},
    {"StreamDecodingPast1GiB",
     [](const std::string& folder, const ProgramUnderTest& program) {
       // The stream goes straight to disk in chunks because it takes 64 MiB for Trevalin and 256
       // MiB for Morsquet; the helper above would need it in a string. It decodes to 1 GiB plus 16
       // or 9 bytes, the literals in front.
       write_stream_decoding_past_one_gib(program, in(folder, "data.Quelvoran"));
       write_file(in(folder, "data"), kPrecious);
       return Scenario{{"data.Quelvoran"}, "Quelvoran: Can't decode 'data.Quelvoran' file.", {}, {}};
     }},
};

// GoogleTest finds this overload by the argument's type and would otherwise print the bare pointer
// in listings and failure messages.
void PrintTo(const BadInputRow* row, std::ostream* out) { *out << row->name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one that comes with ScratchTest.
class BadInput : public ScratchTest,
                 public ::testing::WithParamInterface<std::tuple<const ProgramUnderTest*, const BadInputRow*>> {};

TEST_P(BadInput, OneLineStatus13AndNothingChanged) {
  const ProgramUnderTest& program = *std::get<0>(GetParam());
  const BadInputRow& row = *std::get<1>(GetParam());
  Scenario scenario = row.prepare(root_, program);
  if (!scenario.skip_reason.empty()) GTEST_SKIP() << scenario.skip_reason;
  // Without an enforced limit the allocation would succeed and the row would fail for a reason
  // that has nothing to do with the program.
  if (scenario.options.address_space_limit != 0 && programs_run_under_emulator()) {
    GTEST_SKIP() << "qemu-user does not honour RLIMIT_AS";
  }
  scenario.options.working_directory = root_;
  // Taken after prepare, so the planted files, folders and links belong to the expected state, and
  // before the run, so whatever the program adds, removes or alters shows as a difference.
  const TreeSnapshot before = snapshot_tree(root_);

  const RunResult result = run_program(program.binary, scenario.arguments, scenario.options);

  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 13) << result.output;
  const std::vector<std::string> lines = lines_of(result.output);
  // front() and back() on an empty vector are undefined, so a run that printed nothing has to stop
  // here.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), program.banner);
  EXPECT_EQ(lines.back(), scenario.last_line);
  int failure_lines = 0;
  // rfind with position 0 can match only at the start of the line, and each match adds 1. Checking
  // the last line alone would let an earlier, second failure message pass.
  for (const std::string& line : lines) failure_lines += line.rfind("Quelvoran:", 0) == 0;
  EXPECT_EQ(failure_lines, 1) << result.output;
  EXPECT_FALSE(has_benchmark_lines(result.output));
  EXPECT_EQ(tree_differences(before, snapshot_tree(root_)), "");
}

// The parameters are pointers into kRows, which lives as long as the program, so GoogleTest copies
// addresses and not rows with their std::function.
std::vector<const BadInputRow*> all_rows() {
  std::vector<const BadInputRow*> rows;
  for (const BadInputRow& row : kRows) rows.push_back(&row);
  return rows;
}

// Gives names such as Trevalin_MissingFile. GoogleTest accepts only letters, digits and
// underscores here and needs each name to be unique, which binds the name field of every row.
std::string row_name(const ::testing::TestParamInfo<BadInput::ParamType>& info) {
  return std::string(std::get<0>(info.param)->name) + "_" + std::get<1>(info.param)->name;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, BadInput,
                         ::testing::Combine(::testing::ValuesIn(kBothPrograms), ::testing::ValuesIn(all_rows())),
                         row_name);

// The other program's stream in the rows above is a real stream: its own
// program decodes it. Otherwise the row would only show a damaged stream.
using OtherProgramStream = ProgramTest;

TEST_P(OtherProgramStream, DecodesWithItsOwnProgram) {
  // Comparing addresses identifies the program because each accessor returns a reference to its
  // one function-local static.
  const ProgramUnderTest& other = &program() == &trevalin_program() ? morsquet_program() : trevalin_program();
  write_file(at("data.Quelvoran"), program().other_program_stream);
  const RunResult result = run_program(other.binary, {"data.Quelvoran"}, {root_});
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_EQ(read_file(at("data")), program().other_program_decoded);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, OtherProgramStream, ::testing::ValuesIn(kBothPrograms), program_name);

}  // namespace
