/*
 * Turns the command line into a BenchOptions or an error text, and leaves printing and exiting to
 * the caller. The arguments are walked once, left to right: what does not start with two dashes is
 * a file, and numeric values pass through parse_seconds or parse_count. Fields are overwritten on
 * the way, so the last of a repeated option wins, while the first bad argument drops everything
 * gathered. Rules that involve the whole command line wait until the walk is over.
 */
#include "bench/harness/bench_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The whole text must be a number: "1.5s" fails because end stops at the s. strtod also accepts
// "inf" and "nan", hence isfinite. value is written even on failure.
bool parse_seconds(const std::string& text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end != text.c_str() && *end == '\0' && std::isfinite(value) && value >= 0.0;
}

bool parse_count(const std::string& text, uint64_t& value, bool allow_suffix) {
  // strtoull alone would skip blanks and accept a sign, turning "-1" into a huge count.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0) return false;
  int shift = 0;
  // end[1] is read only when *end is not the terminator. "4KB" skips the switch and is refused
  // below, as *end is still K.
  if (allow_suffix && *end != '\0' && end[1] == '\0') {
    switch (*end) {
      case 'K': case 'k': shift = 10; break;
      case 'M': case 'm': shift = 20; break;
      case 'G': case 'g': shift = 30; break;
      default: return false;
    }
    ++end;
  }
  // Comparing before shifting catches overflow: "64K" becomes 64 << 10 = 65,536, while with G the
  // largest number accepted is 17,179,869,183.
  if (*end != '\0' || number > (UINT64_MAX >> shift)) return false;
  value = static_cast<uint64_t>(number) << shift;
  return true;
}

std::vector<std::string> split_on_commas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // For the last part comma is npos, and substr clamps the huge length to the end of the text.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

ParsedOptions parse_bench_options(int argument_count, char** arguments) {
  BenchOptions options;
  for (int i = 1; i < argument_count; ++i) {
    std::string argument = arguments[i];
    // A lone "--" is taken as a file name and does not end the options.
    if (argument.rfind("--", 0) != 0 || argument == "--") {
      options.files.push_back(argument);
      continue;
    }
    if (argument == "--no-encode") {
      options.no_encode = true;
      continue;
    }
    if (argument == "--help") return {std::nullopt, ""};
    std::string value;
    const size_t equals = argument.find('=');
    // Both "--runs=5" and "--runs 5" work. The split is at the first equals sign, so a path may
    // contain more of them; in the second form the next argument is consumed even if it starts
    // with dashes.
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
    } else if (i + 1 < argument_count) {
      value = arguments[++i];
    } else {
      return {std::nullopt, argument + " needs a value"};
    }

    uint64_t count = 0;
    bool good = true;
    if (argument == "--min-seconds") {
      good = parse_seconds(value, options.min_seconds);
    } else if (argument == "--max-encode-seconds") {
      good = parse_seconds(value, options.max_encode_seconds);
    } else if (argument == "--runs") {
      // An out-of-range count is still narrowed and stored, but the test after the chain then
      // discards all options.
      good = parse_count(value, count, false) && count >= 1 && count <= 1000;
      options.runs = static_cast<uint32_t>(count);
    } else if (argument == "--encode-prefix") {
      good = parse_count(value, count, true) && count >= 1;
      options.encode_prefix_bytes = count;
    } else if (argument == "--threads") {
      good = parse_count(value, count, false) && count >= 1 && count <= 64;
      options.threads = static_cast<uint32_t>(count);
    } else if (argument == "--engines") {
      options.engine_names = split_on_commas(value);
    } else if (argument == "--cache") {
      options.cache_dir = value;
    } else if (argument == "--csv") {
      options.csv_path = value;
    } else if (argument == "--svg") {
      options.svg_path = value;
    } else {
      return {std::nullopt, "unknown option " + argument};
    }
    // The empty test covers the options that store their text unchecked, such as "--csv=".
    if (!good || value.empty()) return {std::nullopt, "bad value '" + value + "' for " + argument};
  }
  if (options.files.empty()) return {std::nullopt, "no input file"};
  if (options.no_encode && options.cache_dir.empty()) return {std::nullopt, "--no-encode needs --cache DIR"};
  return {options, ""};
}
