/*
 * Tests bigram_search with 8- and 16-byte needles, first on small cases with offsets worked out by
 * hand, then on generated haystacks against plain_leftmost. Haystacks are copied up against an
 * unreadable page, so reading past the end faults while a wrong offset fails the comparison.
 */
#include "search/bigram_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "guarded_bytes.h"
#include "search_fixtures.h"

namespace {

// Lengths come from the strings, so both arguments may contain zero bytes. The needle is passed
// unguarded.
uint32_t search(const std::string& haystack, const std::string& needle) {
  const GuardedBytes guarded(reinterpret_cast<const uint8_t*>(haystack.data()), haystack.size());
  return bigram_search(guarded.data(), static_cast<uint32_t>(haystack.size()),
                       reinterpret_cast<const uint8_t*>(needle.data()),
                       static_cast<uint32_t>(needle.size()));
}

TEST(BigramSearch, FindsTheLeftmostOfManyZeroRuns) {
  // The needle occurs at each start from 0 to 40 - 8 = 32, so returning just any match would not
  // pass.
  EXPECT_EQ(search(std::string(40, '\0'), std::string(8, '\0')), 0u);
}

TEST(BigramSearch, ReportsNothingInAHaystackShorterThanTheNeedle) {
  // An empty haystack's pointer is already the first byte of the unreadable page, so even a single
  // read faults.
  EXPECT_EQ(search("", "ABCDEFGH"), kNoOccurrence);
  EXPECT_EQ(search("ABCDEFG", "ABCDEFGH"), kNoOccurrence);
  EXPECT_EQ(search("ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOP"), kNoOccurrence);
}

TEST(BigramSearch, TestsAHaystackOfExactlyTheNeedleLengthAtZero) {
  EXPECT_EQ(search("ABCDEFGH", "ABCDEFGH"), 0u);
  // Differs in the last byte alone, so a match on the leading bytes is not enough.
  EXPECT_EQ(search("ABCDEFGX", "ABCDEFGH"), kNoOccurrence);
  EXPECT_EQ(search("ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"), 0u);
}

// No pair of the haystack is in the needle, so the search crosses it in its
// longest steps; the needle waits just past the last step it may skip over.
TEST(BigramSearch, SkipsNoOccurrenceWhereNoPairOfTheNeedleOccurs) {
  for (const std::string needle : {"ABCDEFGH", "ABCDEFGHIJKLMNOP"}) {
    // The last start is 39 and 39 + 16 = 55 fits in 60 bytes, so replace overwrites the filler
    // without changing the length.
    for (size_t at = 0; at < 40; ++at) {
      std::string haystack(60, 'z');
      haystack.replace(at, needle.size(), needle);
      EXPECT_EQ(search(haystack, needle), at) << needle << " at " << at;
    }
    EXPECT_EQ(search(std::string(100, 'z'), needle), kNoOccurrence);
  }
}

TEST(BigramSearch, RejectsA16ByteCandidateWhoseLast4BytesDiffer) {
  EXPECT_EQ(search("xxABCDEFGHIJKLzzzzxx", "ABCDEFGHIJKLMNOP"), kNoOccurrence);
  // The first 12 bytes match at start 2, and the full copy begins at 2 + 12 + 4 + 2 = 20, so the
  // search must carry on after the rejection.
  EXPECT_EQ(search("xxABCDEFGHIJKLzzzzxxABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"), 20u);
}

TEST(BigramSearch, FindsWhatAPlainScanFinds) {
  for (const HaystackKind kind : kAllHaystackKinds) {
    for (const uint32_t length : kCandidateCounts) {
      const std::vector<uint8_t> bytes = make_haystack(kind, length, length + 11);
      const GuardedBytes haystack(bytes.data(), bytes.size());
      for (const uint32_t n : {8u, 16u}) {
        // Number of starts with n bytes left: length 15 gives 8 starts for n = 8 and none for n =
        // 16, where the subtraction would otherwise wrap.
        const uint32_t count = length >= n ? length - n + 1 : 0;
        for (const Needle& needle : make_needles(bytes, count, length)) {
          EXPECT_EQ(bigram_search(haystack.data(), length, needle.data(), n),
                    plain_leftmost(bytes.data(), count, needle.data(), n))
              << haystack_kind_name(kind) << " length " << length << " n " << n;
        }
      }
    }
  }
}

}  // namespace
