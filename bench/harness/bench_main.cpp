// quelvoran-bench: every engine side by side on the files given, as a table,
// and optionally as CSV and an SVG chart.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/harness/bench_file.h"
#include "bench/harness/bench_options.h"
#include "bench/harness/engine_table.h"
#include "bench/harness/host_description.h"
#include "bench/harness/input_files.h"
#include "bench/harness/result_table.h"
#include "bench/harness/stream_cache.h"
#include "bench/harness/svg_chart.h"
#include "driver/output_file.h"

namespace {

// Shared by a rejected command line, fail() and a run with a broken engine; the workspace
// allocators in engine_table.cpp exit with the same 13.
constexpr int kFailureStatus = 13;

// The format adds the closing period, so messages come without one. std::exit flushes stdout but
// does not unwind main, whose locals are never destroyed.
[[noreturn]] void fail(const std::string& message) {
  std::printf("Quelvoran: %s.\n", message.c_str());
  std::exit(kFailureStatus);
}

// The pointers lead into the table behind all_engines(), so they hold only until
// set_engine_threads rebuilds it. Without names the rows keep table order; with names they follow
// the request, and a name given twice yields two rows.
std::vector<const Engine*> chosen_engines(const BenchOptions& options) {
  std::vector<const Engine*> chosen;
  if (options.engine_names.empty()) {
    for (const Engine& engine : all_engines()) chosen.push_back(&engine);
    return chosen;
  }
  for (const std::string& name : options.engine_names) {
    // A name first: the public API's rows share their codec's cache tag,
    // which then picks the codec's own row, the first with it.
    const Engine* match = nullptr;
    for (const Engine& engine : all_engines()) {
      if (strcasecmp(name.c_str(), engine.name) == 0) match = &engine;
    }
    // Tags are tried only when no name matched, and the null test keeps the first hit. With
    // --threads 4, "trevalin-4t" equals no name but is the tag of "Trevalin 4t".
    for (const Engine& engine : all_engines()) {
      if (match == nullptr && strcasecmp(name.c_str(), engine.cache_tag) == 0) match = &engine;
    }
    // An empty part, as in "--engines lz4-1,,memcpy", matches no row and ends here too.
    if (match == nullptr) {
      std::string built;
      for (const Engine& engine : all_engines()) built += std::string(built.empty() ? "" : ", ") + engine.name;
      fail("no engine named '" + name + "' (built: " + built + "; not built: " + kEnginesNotBuilt + ")");
    }
    chosen.push_back(match);
  }
  return chosen;
}

// The defaults give "decode: best of 3 runs of at least 1 s, beside memcpy; encode: fastest of the
// encodes that fit in 1 s (at least one)". The cache path is appended to the string instead of
// passing through text, whose 256 bytes could cut it short.
std::string describe_method(const BenchOptions& options) {
  char text[256];
  std::snprintf(text, sizeof text, "decode: best of %u run%s of at least %g s, beside memcpy; encode: ",
                options.runs, options.runs == 1 ? "" : "s", options.min_seconds);
  std::string method = text;
  if (options.no_encode) {
    method += "none, cached streams only";
  } else {
    // Slow encoders run once; fast ones repeat to fill min_seconds.
    std::snprintf(text, sizeof text, "fastest of the encodes that fit in %g s (at least one)", options.min_seconds);
    method += text;
    if (options.encode_prefix_bytes != 0) {
      std::snprintf(text, sizeof text, "; first %llu bytes of each file",
                    static_cast<unsigned long long>(options.encode_prefix_bytes));
      method += text;
    }
    if (options.max_encode_seconds > 0.0) {
      std::snprintf(text, sizeof text, "; stopped at %g s, then measured on the prefix reached",
                    options.max_encode_seconds);
      method += text;
    }
  }
  if (!options.cache_dir.empty()) method += "; stream cache " + options.cache_dir;
  return method;
}

}  // namespace

int main(int argument_count, char** arguments) {
  const ParsedOptions parsed = parse_bench_options(argument_count, arguments);
  if (!parsed.options) {
    // No options and no error text is how the parser reports --help, which counts as success.
    if (parsed.error.empty()) {
      std::fputs(kBenchUsage, stdout);
      return 0;
    }
    std::printf("Quelvoran: %s.\n%s", parsed.error.c_str(), kBenchUsage);
    return kFailureStatus;
  }
  const BenchOptions& options = *parsed.options;
  // Must precede chosen_engines: it rebuilds the table the chosen pointers lead into, and the
  // threaded rows can be picked by name only once it has added them.
  set_engine_threads(options.threads);
  const std::vector<const Engine*> engines = chosen_engines(options);

  // The cache and every file are looked at before hours go into the first one.
  if (!options.cache_dir.empty() && !prepare_cache_directory(options.cache_dir)) {
    fail("Can't create '" + options.cache_dir + "' folder");
  }
  for (const std::string& path : options.files) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) fail("Can't open '" + path + "' file");
    std::fclose(file);
  }

  const std::string host = host_description();
  std::printf("quelvoran-bench on %s\n", host.c_str());
  if (kEnginesNotBuilt[0] != '\0') std::printf("%s: not built (library not linked)\n", kEnginesNotBuilt);
  std::printf("%s\n", describe_method(options).c_str());
  std::printf("ratio = original / compressed; KB = 1,024 bytes, MB = 1,048,576 bytes\n\n");
  // A redirected stdout is usually block-buffered; without the flush this heading could stay
  // unseen while the first encodes run.
  std::fflush(stdout);

  std::vector<BenchRow> rows;
  // Each file's buffer is released before the next is read, so only one input is in memory at a
  // time. Rows end up grouped by file, then in engine order.
  for (const std::string& path : options.files) {
    const std::optional<ByteBuffer> file = read_input_file(path);
    // Opening worked earlier, but the file may have gone or become unreadable since.
    if (!file) fail("Can't open '" + path + "' file");
    for (BenchRow& row : bench_file(file_label(path), *file, engines, options)) rows.push_back(std::move(row));
  }

  // Printed before the CSV and SVG are written, so a failure there still leaves the results on
  // stdout.
  print_result_table(stdout, rows);
  if (!options.csv_path.empty() && !write_result_csv(options.csv_path.c_str(), rows)) {
    fail("Can't write '" + options.csv_path + "' file");
  }
  if (!options.svg_path.empty()) {
    char subtitle[512];
    std::snprintf(subtitle, sizeof subtitle, "%s; decode: best of %u run%s of at least %g s; dashed: memcpy of the same bytes",
                  host.c_str(), options.runs, options.runs == 1 ? "" : "s", options.min_seconds);
    const std::string svg = render_svg_chart(rows, subtitle);
    if (!write_output_file(options.svg_path, reinterpret_cast<const uint8_t*>(svg.data()),
                           static_cast<uint32_t>(svg.size()), kBenchFilePermissions)) {
      fail("Can't write '" + options.svg_path + "' file");
    }
  }
  // Looked at last, so a broken engine still leaves a full table, CSV and chart. A row that was
  // merely skipped has failed unset and keeps the status at 0.
  for (const BenchRow& row : rows) {
    if (row.failed) return kFailureStatus;
  }
  return 0;
}
