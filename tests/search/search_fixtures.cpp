/*
 * Generates the test data and the expected answers for the search tests. make_haystack builds the
 * bytes, make_needles derives needles from them that hit, nearly hit or probably miss, and the
 * plain scans give the offset a search has to return. The generators are seeded, so a failing
 * combination can be repeated.
 */
#include "search_fixtures.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string_view>

#include "search/bigram_search.h"

const char* haystack_kind_name(HaystackKind kind) {
  switch (kind) {
    case HaystackKind::kRandom:
      return "random";
    case HaystackKind::kZeros:
      return "zeros";
    case HaystackKind::kText:
      return "text";
    case HaystackKind::kPeriod8:
      return "period-8";
    case HaystackKind::kPeriod16:
      return "period-16";
    case HaystackKind::kTwoLetters:
      return "two-letters";
  }
  return "?";
}

std::vector<uint8_t> make_haystack(HaystackKind kind, uint32_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  switch (kind) {
    case HaystackKind::kRandom:
      for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
      break;
    case HaystackKind::kZeros:
      // The vector's bytes start out as zero, so nothing is left to fill.
      break;
    case HaystackKind::kText: {
      static constexpr std::string_view kWords[] = {
          "the ",    "search ", "window ", "of ",  "a ",     "match ", "leftmost ",
          "return ", "int ",    "i ",      "= ",   "0;\n",   "    ",   "for ",
          "(",       ") ",      "{\n",     "}\n",  "bytes ", "is ",    "the window "};
      for (uint32_t i = 0; i < size;) {
        const std::string_view word = kWords[random() % std::size(kWords)];
        // The inner bound cuts the last word off at the haystack's end.
        for (size_t k = 0; k < word.size() && i < size; ++k) bytes[i++] = static_cast<uint8_t>(word[k]);
      }
      break;
    }
    case HaystackKind::kPeriod8:
    case HaystackKind::kPeriod16: {
      const uint32_t period = kind == HaystackKind::kPeriod8 ? 8 : 16;
      uint8_t pattern[16];
      for (uint8_t& byte : pattern) byte = static_cast<uint8_t>(random());
      for (uint32_t i = 0; i < size; ++i) bytes[i] = pattern[i % period];
      break;
    }
    case HaystackKind::kTwoLetters:
      for (uint8_t& byte : bytes) byte = (random() & 1) ? 'a' : 'b';
      break;
  }
  return bytes;
}

std::vector<Needle> make_needles(const std::vector<uint8_t>& haystack, uint32_t count,
                                 uint32_t seed) {
  std::mt19937 random(seed);
  const auto copy_from = [&](uint32_t start) {
    Needle needle;
    for (uint32_t k = 0; k < 16; ++k) {
      // From start 15 of a 20-byte haystack, 5 bytes are copied and the other 11 are random.
      needle[k] = start + k < haystack.size() ? haystack[start + k] : static_cast<uint8_t>(random());
    }
    return needle;
  };
  // count itself lies one past the last candidate. With 40 bytes and n = 8, count is 33, and the
  // needle from there has seven real bytes and then random ones, a near miss at the very end.
  const uint32_t starts[] = {0,         1,          7,          8,          15,        16,
                             31,        32,         33,         63,         64,        65,
                             count / 2, count - 33, count - 32, count - 31, count - 2, count - 1,
                             count};
  std::vector<Needle> needles;
  for (const uint32_t start : starts) {
    // Starts that wrapped below zero are skipped with the rest out of range.
    if (start < haystack.size()) needles.push_back(copy_from(start));
  }
  // For count 0 the last entry wraps to the largest uint32_t and the range check below drops it.
  for (const uint32_t start : {0u, count / 2, count - 1}) {
    if (start >= haystack.size()) continue;
    // Changing byte 11 or 15 leaves the first 8 bytes intact, so such a needle still occurs as an
    // 8-byte one while its 16-byte form differs from the copied place.
    for (const uint32_t changed_byte : {0u, 3u, 7u, 11u, 15u}) {
      Needle needle = copy_from(start);
      needle[changed_byte] ^= 0x80;
      needles.push_back(needle);
    }
  }
  Needle unlikely;
  for (uint8_t& byte : unlikely) byte = static_cast<uint8_t>(random());
  needles.push_back(unlikely);
  // std::unique removes just adjacent duplicates, hence the sort. In a haystack of zeros, the full
  // copies from different starts collapse into one needle.
  std::sort(needles.begin(), needles.end());
  needles.erase(std::unique(needles.begin(), needles.end()), needles.end());
  return needles;
}

uint32_t plain_leftmost(const uint8_t* haystack, uint32_t count, const uint8_t* needle,
                        uint32_t n) {
  // The caller must keep count + n - 1 bytes readable when count is not 0; with count 0 the
  // haystack is not touched.
  for (uint32_t i = 0; i < count; ++i) {
    if (std::memcmp(haystack + i, needle, n) == 0) return i;
  }
  return kNoOccurrence;
}

uint32_t plain_leftmost_skipping_multiples_of_8(const uint8_t* haystack, uint32_t count,
                                                const uint8_t* needle, uint32_t distance_base) {
  for (uint32_t i = 0; i < count; ++i) {
    // distance_base is the needle's distance from the haystack's first byte, so distance_base - i
    // is its distance from start i. With distance_base 9, start 1 is 8 away and skipped, while
    // start 0 is 9 away and compared. Unsigned wrapping would not disturb the remainder, since 8
    // divides 2^32.
    if ((distance_base - i) % 8 != 0 && std::memcmp(haystack + i, needle, 8) == 0) return i;
  }
  return kNoOccurrence;
}
