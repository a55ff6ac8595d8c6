// encoder-bench: the indexed match finders against the literal ones, side by
// side in one run, on whole files or on a stretch of positions.
//
//   encoder-bench [--codec trevalin|morsquet] [--from POSITION] [--seconds S] FILE...
//
// For each file and codec the encoder runs twice through the same encode
// loop: once with the literal finder and once with the fast finder. Only the
// positions of the measured stretch use the finder being measured; the rest
// of the input is encoded with the fast finder in both runs, which changes no
// byte of the stream because both finders give the same answer everywhere.
// The two streams, their full-run counts and their progress lines must be
// identical, else the program stops with status 1.
//
// The stretch starts at the first searched position at or past --from (0 by
// default) and ends at the end of the input or, with --seconds, at the first
// searched position the literal run reaches after S seconds. The fast run is
// then timed over exactly the same positions. The literal Trevalin form takes
// tens of minutes on a 4 MiB file without repeats; --from 2100000 --seconds
// 120 measures it with a full window in two minutes.
//
// Rates are KB/s of input positions covered by the stretch (1 KB = 1024
// bytes), the unit the programs report. "fast" is the finder the product
// uses for the input's size (for Trevalin, the first-occurrence tables up to
// 1,966,098 bytes and the chunk finder above); its run includes setting up
// its tables in the workspace.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/buffer_layout.h"
#include "driver/progress_meter.h"
#include "morsquet/morsquet_encode_loop.h"
#include "morsquet/morsquet_index_finder.h"
#include "reference/morsquet_literal_match_finder.h"
#include "trevalin/trevalin_encode_loop.h"
#include "trevalin/trevalin_finder_choice.h"
#include "trevalin/trevalin_workspace.h"
#include "reference/trevalin_literal_finder.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kNoCut = UINT32_MAX;
// The literal run looks at the clock once per this many searches: often
// enough for a bound in seconds, rarely enough to cost nothing measurable.
constexpr uint32_t kSearchesPerClockCheck = 64;

struct Options {
  bool trevalin = true;
  bool morsquet = true;
  uint32_t from_position = 0;
  double max_seconds = 0;  // 0: no bound
  std::vector<std::string> files;
};

// Which positions the measured finder answers, and what was seen of them.
struct Stretch {
  // Set before the run.
  uint32_t from_position;
  uint32_t cut_position;  // first position not measured; kNoCut: none
  double max_seconds;     // 0: no bound
  // Filled by the run.
  bool started = false;
  bool ended = false;
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t searches = 0;
  Clock::time_point start_time = {};
  Clock::time_point end_time = {};

  double seconds() const { return std::chrono::duration<double>(end_time - start_time).count(); }
  uint32_t bytes() const { return end - start; }
};

// A finder that sends the stretch's positions to measured and every other one
// to filler, noting where the stretch began and ended and when.
template <typename Measured, typename Filler>
auto stretch_finder(Stretch& stretch, Measured measured, Filler filler) {
  return [&stretch, measured, filler](const uint8_t* input, uint32_t window_base, uint32_t position) {
    if (!stretch.started) {
      if (position < stretch.from_position) return filler(input, window_base, position);
      stretch.started = true;
      stretch.start = position;
      stretch.start_time = Clock::now();
    }
    if (stretch.ended) return filler(input, window_base, position);
    bool stop = position >= stretch.cut_position;
    if (!stop && stretch.max_seconds > 0 && ++stretch.searches % kSearchesPerClockCheck == 0) {
      stop = std::chrono::duration<double>(Clock::now() - stretch.start_time).count() >= stretch.max_seconds;
    }
    if (stop) {
      stretch.ended = true;
      stretch.end = position;
      stretch.end_time = Clock::now();
      return filler(input, window_base, position);
    }
    return measured(input, window_base, position);
  };
}

struct Run {
  Bytes stream;
  uint32_t full_runs;
  std::string progress;
  Stretch stretch;
};

std::string read_console(std::FILE* file, char*& text, size_t& size) {
  std::fclose(file);
  std::string printed(text, size);
  std::free(text);
  return printed;
}

// Encodes input (followed by its slack) with the codec's encode loop.
template <typename EncodeLoop>
Run run_encoder(const Bytes& input, uint32_t input_size, Stretch stretch, EncodeLoop&& encode_loop) {
  Run run{{}, 0, {}, stretch};
  Bytes output(worst_case_stream_bytes(input_size) + kSlackBytes);
  char* text = nullptr;
  size_t size = 0;
  std::FILE* console = open_memstream(&text, &size);
  if (console == nullptr) std::abort();
  ProgressMeter meter(input_size, console);
  const CodecStats stats = encode_loop(input.data(), input_size, output.data(), progress_callback(meter), run.stretch);
  if (run.stretch.started && !run.stretch.ended) {
    run.stretch.ended = true;
    run.stretch.end = input_size;
    run.stretch.end_time = Clock::now();
  }
  meter.finish();
  run.progress = read_console(console, text, size);
  output.resize(stats.bytes_written);
  run.stream = std::move(output);
  run.full_runs = stats.full_literal_runs;
  return run;
}

Run trevalin_run(const Bytes& input, uint32_t input_size, Stretch stretch, bool literal) {
  return run_encoder(input, input_size, stretch,
                     [literal](const uint8_t* in, uint32_t size, uint8_t* out, ProgressCallback progress, Stretch& s) {
                       static Bytes workspace(kTrevalinWorkspaceBytes);
                       // The finder trevalin_compress picks for the input's size.
                       return trevalin_with_finder(workspace.data(), size, WorkspaceContents::kAny, [&](auto&& fast) {
                         if (literal) {
                           return trevalin_encode_loop(in, size, out, progress,
                                                       stretch_finder(s, trevalin_find_match_literal, fast));
                         }
                         return trevalin_encode_loop(in, size, out, progress, stretch_finder(s, fast, fast));
                       });
                     });
}

Run morsquet_run(const Bytes& input, uint32_t input_size, Stretch stretch, bool literal) {
  return run_encoder(input, input_size, stretch,
                     [literal](const uint8_t* in, uint32_t size, uint8_t* out, ProgressCallback progress, Stretch& s) {
                       static Bytes workspace(kMorsquetWorkspaceBytes);
                       MorsquetIndexFinder finder = morsquet_index_finder_start(workspace.data(), in, size);
                       auto fast = [&finder](const uint8_t* input_bytes, uint32_t window_base, uint32_t position) {
                         return morsquet_find_match_indexed(finder, input_bytes, window_base, position);
                       };
                       if (literal) {
                         return morsquet_encode_loop(in, size, out, progress,
                                                     stretch_finder(s, morsquet_find_match_literal, fast));
                       }
                       return morsquet_encode_loop(in, size, out, progress, stretch_finder(s, fast, fast));
                     });
}

uint32_t first_difference(const Bytes& a, const Bytes& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<uint32_t>(i);
  }
  return static_cast<uint32_t>(n);
}

double kb_per_second(uint32_t bytes, double seconds) { return seconds > 0 ? bytes / 1024.0 / seconds : 0; }

template <typename RunCodec>
void measure(const char* file_name, const char* codec_name, const Bytes& input, uint32_t input_size,
             const Options& options, RunCodec&& run_codec) {
  const Stretch literal_plan{options.from_position, kNoCut, options.max_seconds};
  const Run literal = run_codec(input, input_size, literal_plan, true);
  if (!literal.stretch.started) {
    std::printf("%-16s %-9s no searched position at or past %u\n", file_name, codec_name, options.from_position);
    std::fflush(stdout);
    return;
  }
  // The fast run's stretch ends exactly where the literal one did.
  const uint32_t cut = literal.stretch.end < input_size ? literal.stretch.end : kNoCut;
  const Run fast = run_codec(input, input_size, Stretch{options.from_position, cut, 0}, false);

  const bool same = literal.stream == fast.stream && literal.full_runs == fast.full_runs &&
                    literal.progress == fast.progress && literal.stretch.start == fast.stretch.start &&
                    literal.stretch.end == fast.stretch.end;
  const double literal_rate = kb_per_second(literal.stretch.bytes(), literal.stretch.seconds());
  const double fast_rate = kb_per_second(fast.stretch.bytes(), fast.stretch.seconds());
  const bool whole = literal.stretch.start == 0 && literal.stretch.end == input_size;
  const std::string span =
      whole ? "whole file"
            : "positions " + std::to_string(literal.stretch.start) + ".." + std::to_string(literal.stretch.end);
  std::printf("%-16s %-9s %-28s %12.2f %12.2f %8.2f  %s\n", file_name, codec_name, span.c_str(), literal_rate,
              fast_rate, literal_rate > 0 ? fast_rate / literal_rate : 0.0, same ? "identical" : "DIFFERENT");
  std::fflush(stdout);
  if (!same) {
    std::printf("  stream bytes %zu vs %zu, first difference at %u; full runs %u vs %u; progress %s\n",
                literal.stream.size(), fast.stream.size(), first_difference(literal.stream, fast.stream),
                literal.full_runs, fast.full_runs, literal.progress == fast.progress ? "same" : "different");
    std::exit(1);
  }
}

bool read_file(const std::string& name, Bytes& bytes) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return false;
  bytes.clear();
  uint8_t chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  return true;
}

[[noreturn]] void usage() {
  std::printf(
      "Usage: encoder-bench [--codec trevalin|morsquet] [--from POSITION] [--seconds S] FILE...\n");
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--codec" || arg == "--from" || arg == "--seconds") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--codec") {
        options.trevalin = value == "trevalin";
        options.morsquet = value == "morsquet";
        if (!options.trevalin && !options.morsquet) usage();
      } else if (arg == "--from") {
        options.from_position = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
      } else {
        options.max_seconds = std::strtod(value.c_str(), nullptr);
      }
    } else if (arg.rfind("--", 0) == 0) {
      usage();
    } else {
      options.files.push_back(arg);
    }
  }
  if (options.files.empty()) usage();
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  std::printf("literal and indexed (fast) finder over the same positions; KB/s = 1024 bytes/s\n");
  if (options.max_seconds > 0 || options.from_position > 0) {
    std::printf("stretch: from the first search at or past position %u", options.from_position);
    if (options.max_seconds > 0) std::printf(", literal form bounded to %.0f s", options.max_seconds);
    std::printf("; other positions encoded with the fast finder in both runs\n");
  }
  std::printf("%-16s %-9s %-28s %12s %12s %8s  %s\n", "file", "codec", "measured", "literal KB/s", "fast KB/s", "ratio",
              "streams");
  for (const std::string& name : options.files) {
    Bytes input;
    if (!read_file(name, input)) {
      std::printf("cannot read %s\n", name.c_str());
      return 1;
    }
    const uint32_t input_size = static_cast<uint32_t>(input.size());
    input.resize(input.size() + kSlackBytes, 0);
    const size_t slash = name.rfind('/');
    const std::string short_name = slash == std::string::npos ? name : name.substr(slash + 1);
    if (options.trevalin) measure(short_name.c_str(), "Trevalin", input, input_size, options, trevalin_run);
    if (options.morsquet) measure(short_name.c_str(), "Morsquet", input, input_size, options, morsquet_run);
  }
  return 0;
}
