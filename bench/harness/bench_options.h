// The harness's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BenchOptions {
  std::vector<std::string> files;
  double min_seconds = 1.0;         // each timed run lasts at least this long
  uint32_t runs = 3;                // decode runs, of which the best counts
  double max_encode_seconds = 0.0;  // 0: encoders run to the end
  uint64_t encode_prefix_bytes = 0; // 0: encoders see the whole file
  bool no_encode = false;           // only streams from the cache are decoded
  std::string cache_dir;
  std::string csv_path;
  std::string svg_path;
  std::vector<std::string> engine_names;  // empty: every engine
  uint32_t threads = 0;                   // 0: no threaded rows
};

inline constexpr const char* kBenchUsage =
    "Usage: quelvoran-bench [options] FILE...\n"
    "  --min-seconds S         each timed run lasts at least S seconds (default 1)\n"
    "  --runs N                decode runs, best counts (default 3)\n"
    "  --engines A,B           only these engines (default: all)\n"
    "  --threads N             add rows of both codecs' threaded call and of\n"
    "                          zstd 1 and zstd 19 with N workers (\"Trevalin Nt\")\n"
    "  --max-encode-seconds S  stop an encode after S seconds and measure the\n"
    "                          prefix it had reached instead\n"
    "  --encode-prefix BYTES   encode only the first BYTES (K, M, G suffixes)\n"
    "  --cache DIR             keep streams in DIR and reuse them\n"
    "  --no-encode             decode cached streams only, encode nothing\n"
    "  --csv FILE              also write the results as CSV\n"
    "  --svg FILE              also draw ratio against decode speed as SVG\n";

// The options, or an explanation of what is wrong with the command line.
struct ParsedOptions {
  std::optional<BenchOptions> options;
  std::string error;
};

ParsedOptions parse_bench_options(int argument_count, char** arguments);
