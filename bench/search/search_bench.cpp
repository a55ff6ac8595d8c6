// Time per call of bigram_search and of the fast searches on each dispatch
// path, side by side in one run, on corpus prefixes and random bytes.
//
//   search_bench [min_run_seconds]
//
// Three tables: the plain search; one Trevalin tier (bigram_search for 16
// bytes, then for 8, against fast_search_16_or_8); one Morsquet tier
// (bigram_search restarted after each rejected occurrence, against
// fast_search_8_skipping_multiples_of_8). Every fast result is checked
// against bigram_search's before it is timed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "corpus_bytes.h"
#include "search/bigram_search.h"
#include "search/fast_search.h"

namespace {

// The timed lambdas store their results here. A volatile store must happen, so the compiler cannot
// drop a search because its result is unused.
volatile uint32_t g_sink;

// The order fixes the table columns and the index into each path_ns array; those arrays and their
// loops use a literal 3 and must change with this list.
constexpr SearchPath kPaths[] = {SearchPath::kAvx2, SearchPath::kSse2, SearchPath::kPortable};

// name is printed, and morsquet_tier_table also compares it with "period-8" to shorten the literal
// timing.
struct Data {
  const char* name;
  std::vector<uint8_t> bytes;
};

// A needle that occurs nowhere in haystack, or the bytes at its middle.
std::vector<uint8_t> make_needle(const std::vector<uint8_t>& data, uint32_t haystack_length,
                                 uint32_t n, bool absent) {
  if (!absent) {
    // For 31 bytes and n = 8 this is offset 11. The search may still report an earlier offset,
    // where the same bytes happen to occur first.
    const uint32_t at = (haystack_length - n) / 2;
    return std::vector<uint8_t>(data.begin() + at, data.begin() + at + n);
  }
  // Seeds count up from 1, so the same data gets the same needle on every run. The loop ends only
  // when a candidate passes both searches.
  for (uint32_t seed = 1;; ++seed) {
    std::vector<uint8_t> needle = random_bytes(16, seed);
    // For n = 16 the second search is the stricter one: a needle whose first 8 bytes occur is
    // rejected even when all 16 do not.
    if (bigram_search(data.data(), haystack_length, needle.data(), n) == kNoOccurrence &&
        bigram_search(data.data(), haystack_length, needle.data(), 8) == kNoOccurrence) {
      return needle;
    }
  }
}

std::string offset_text(uint32_t offset) {
  return offset == kNoOccurrence ? "none" : std::to_string(offset);
}

bool fail(const char* what, const char* data, uint32_t length) {
  std::printf("MISMATCH: %s on %s, %u bytes\n", what, data, length);
  std::exit(1);
}

// Times bigram_search once per row, then each fast path on the same needle, so the ratios in a row
// share one baseline.
void plain_search_table(const TimingPlan& plan, const std::vector<Data>& inputs) {
  std::printf("\nbigram_search and fast_search, ns per call\n");
  std::printf("%-10s %9s %3s %-7s %9s %12s", "data", "haystack", "n", "needle", "found", "bigram");
  for (const SearchPath path : kPaths) std::printf(" %12s", search_path_name(path));
  for (const SearchPath path : kPaths) std::printf(" %10s", (std::string("x ") + search_path_name(path)).c_str());
  std::printf("\n");
  for (const Data& data : inputs) {
    for (const uint32_t length : {31u, 8191u, 131071u, 2097151u}) {
      for (const uint32_t n : {8u, 16u}) {
        for (const bool absent : {true, false}) {
          const std::vector<uint8_t> needle = make_needle(data.bytes, length, n, absent);
          const uint8_t* const haystack = data.bytes.data();
          const uint32_t expected = bigram_search(haystack, length, needle.data(), n);
          const double bigram_ns = best_nanoseconds_per_call(
              plan, [&] { g_sink = bigram_search(haystack, length, needle.data(), n); });
          double path_ns[3];
          for (int p = 0; p < 3; ++p) {
            // Switched before both the check and the timing, so the path that is checked is the
            // one timed. The setting outlasts the loop.
            use_search_path(kPaths[p]);
            if (fast_search(haystack, length, needle.data(), n) != expected) fail("fast_search", data.name, length);
            path_ns[p] = best_nanoseconds_per_call(
                plan, [&] { g_sink = fast_search(haystack, length, needle.data(), n); });
          }
          std::printf("%-10s %9u %3u %-7s %9s %12.0f", data.name, length, n,
                      absent ? "absent" : "present", offset_text(expected).c_str(), bigram_ns);
          for (const double ns : path_ns) std::printf(" %12.0f", ns);
          // Baseline over path time, so above 1 the fast path wins: 1200 ns against 300 ns prints
          // 4.00.
          for (const double ns : path_ns) std::printf(" %10.2f", bigram_ns / ns);
          std::printf("\n");
        }
      }
    }
  }
}

// One Trevalin tier of haystack_length bytes ending at the needle, as its
// literal form searches it: 16 bytes first, then 8.
SearchHit literal_tier(const uint8_t* haystack, uint32_t length, const uint8_t* needle) {
  // A 16-byte hit wins even over an earlier 8-byte one: with 8 bytes matching at offset 5 and all
  // 16 first at offset 40, the result is {40, 16}.
  const uint32_t at16 = bigram_search(haystack, length, needle, 16);
  if (at16 != kNoOccurrence) return {at16, 16};
  const uint32_t at8 = bigram_search(haystack, length, needle, 8);
  if (at8 != kNoOccurrence) return {at8, 8};
  return {kNoOccurrence, 0};
}

void trevalin_tier_table(const TimingPlan& plan, const std::vector<Data>& inputs) {
  std::printf("\nOne Trevalin tier (needle right after the haystack): bigram_search 16 then 8, "
              "against fast_search_16_or_8, ns per call\n");
  std::printf("%-10s %9s %-12s %12s", "data", "haystack", "found", "literal");
  for (const SearchPath path : kPaths) std::printf(" %12s", search_path_name(path));
  for (const SearchPath path : kPaths) std::printf(" %10s", (std::string("x ") + search_path_name(path)).c_str());
  std::printf("\n");
  for (const Data& data : inputs) {
    for (const uint32_t length : {31u, 8191u, 131071u, 2097151u}) {
      // Several needle positions: a tier's cost depends on where the first hit is.
      for (const uint32_t extra : {0u, 1u, 2u}) {
        // Starts at 0, 4099 and 8198. The last, with the longest haystack and a 16-byte needle,
        // ends at 8198 + 2097151 + 16 = 2105365, within the kBytes that main provides.
        const uint8_t* const haystack = data.bytes.data() + extra * 4099;
        const uint8_t* const needle = haystack + length;
        const SearchHit expected = literal_tier(haystack, length, needle);
        // The number of offsets at which the needle still fits: a 31-byte haystack has 24 for 8
        // bytes and 16 for 16. A length below 15 would wrap the unsigned subtraction for count16.
        const uint32_t count8 = length - 7;
        const uint32_t count16 = length - 15;
        const double literal_ns =
            best_nanoseconds_per_call(plan, [&] { g_sink = literal_tier(haystack, length, needle).offset; });
        double path_ns[3];
        for (int p = 0; p < 3; ++p) {
          use_search_path(kPaths[p]);
          if (!(fast_search_16_or_8(haystack, count16, count8, needle) == expected)) {
            fail("fast_search_16_or_8", data.name, length);
          }
          path_ns[p] = best_nanoseconds_per_call(
              plan, [&] { g_sink = fast_search_16_or_8(haystack, count16, count8, needle).offset; });
        }
        // Length 0 is how literal_tier marks no hit; a hit prints as offset/length, such as
        // 120/16.
        const std::string found = expected.length == 0
                                      ? "none"
                                      : offset_text(expected.offset) + "/" + std::to_string(expected.length);
        std::printf("%-10s %9u %-12s %12.0f", data.name, length, found.c_str(), literal_ns);
        for (const double ns : path_ns) std::printf(" %12.0f", ns);
        for (const double ns : path_ns) std::printf(" %10.2f", literal_ns / ns);
        std::printf("\n");
      }
    }
  }
}

// One Morsquet tier as its literal form searches it: bigram_search again
// from one past each occurrence at a multiple-of-8 distance.
uint32_t literal_morsquet_tier(const uint8_t* haystack, uint32_t length, const uint8_t* needle) {
  // from is an offset in the whole haystack, while found counts from haystack + from, so the two
  // are added before a distance is taken.
  uint32_t from = 0;
  while (from < length) {
    const uint32_t found = bigram_search(haystack + from, length - from, needle, 8);
    if (found == kNoOccurrence) return kNoOccurrence;
    // The distance runs from the occurrence to the needle at haystack + length. With length 16383,
    // offset 7 is 16376 = 8 * 2047 away and is rejected; offset 6, at 16377, is accepted.
    if ((length - (from + found)) % 8 != 0) return from + found;
    // One past the rejected start, not past its 8 bytes, so overlapping occurrences are still
    // seen.
    from += found + 1;
  }
  return kNoOccurrence;
}

void morsquet_tier_table(const TimingPlan& plan, const std::vector<Data>& inputs) {
  std::printf("\nOne Morsquet tier (needle right after the haystack): bigram_search restarted "
              "after each rejection, against fast_search_8_skipping_multiples_of_8, ns per call\n");
  std::printf("%-10s %9s %-8s %12s", "data", "haystack", "found", "literal");
  for (const SearchPath path : kPaths) std::printf(" %12s", search_path_name(path));
  for (const SearchPath path : kPaths) std::printf(" %10s", (std::string("x ") + search_path_name(path)).c_str());
  std::printf("\n");
  for (const Data& data : inputs) {
    for (const uint32_t length : {16383u, 65535u}) {
      for (const uint32_t extra : {0u, 1u, 2u}) {
        const uint8_t* const haystack = data.bytes.data() + extra * 4099;
        const uint8_t* const needle = haystack + length;
        const uint32_t expected = literal_morsquet_tier(haystack, length, needle);
        // Data repeating every 8 bytes restarts the literal form thousands of
        // times per call; a single run of it says enough.
        const TimingPlan literal_plan = {plan.min_run_seconds, std::strcmp(data.name, "period-8") == 0 ? 1 : plan.runs};
        const double literal_ns = best_nanoseconds_per_call(
            literal_plan, [&] { g_sink = literal_morsquet_tier(haystack, length, needle); });
        double path_ns[3];
        for (int p = 0; p < 3; ++p) {
          use_search_path(kPaths[p]);
          if (fast_search_8_skipping_multiples_of_8(haystack, length - 7, needle, length) != expected) {
            fail("fast_search_8_skipping_multiples_of_8", data.name, length);
          }
          path_ns[p] = best_nanoseconds_per_call(plan, [&] {
            g_sink = fast_search_8_skipping_multiples_of_8(haystack, length - 7, needle, length);
          });
        }
        std::printf("%-10s %9u %-8s %12.0f", data.name, length, offset_text(expected).c_str(), literal_ns);
        for (const double ns : path_ns) std::printf(" %12.0f", ns);
        for (const double ns : path_ns) std::printf(" %10.2f", literal_ns / ns);
        std::printf("\n");
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  TimingPlan plan;
  // atof gives 0 for text that is not a number; each run then makes a single call, since the
  // timing loop calls the body before it tests the time.
  if (argc > 1) plan.min_run_seconds = std::atof(argv[1]);
  // The longest haystack, 16 needle bytes behind it, and three shifts of 4099 where the tables use
  // at most two: 2109464 bytes.
  constexpr size_t kBytes = 2097151 + 16 + 3 * 4099;
  std::vector<Data> inputs;
  inputs.push_back({"source", read_corpus_prefix("source-medium", kBytes)});
  inputs.push_back({"binary", read_corpus_prefix("binary-medium", kBytes)});
  inputs.push_back({"random", random_bytes(kBytes, 2024)});
  if (inputs[0].bytes.empty()) {
    std::printf("(no corpus: source and binary rows skipped)\n");
    inputs.erase(inputs.begin(), inputs.begin() + 2);
  }
  std::vector<Data> morsquet_inputs = inputs;
  std::vector<uint8_t> period8(kBytes);
  // The eight letters all differ, so 8 bytes match only at distances that are multiples of 8.
  // Every occurrence is rejected, 8191 of them in 65535 bytes, and the tier finds none. i % 8
  // keeps the literal's terminating zero out.
  for (size_t i = 0; i < kBytes; ++i) period8[i] = static_cast<uint8_t>("Quelvora"[i % 8]);
  morsquet_inputs.push_back({"period-8", period8});

  std::printf("search paths on this processor: best %s\n", search_path_name(best_search_path()));
  plain_search_table(plan, inputs);
  trevalin_tier_table(plan, inputs);
  morsquet_tier_table(plan, morsquet_inputs);
  // The tables leave the last entry of kPaths selected; this puts the processor's best path back.
  use_search_path(best_search_path());
  return 0;
}
