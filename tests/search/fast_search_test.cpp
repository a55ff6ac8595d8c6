// Every dispatch path against a plain left-to-right scan, with each haystack
// placed against an unreadable page so that any over-read faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "guarded_bytes.h"
#include "search/fast_search.h"
#include "search_fixtures.h"

// Found by argument-dependent lookup, so beside the types themselves.
void PrintTo(SearchHit hit, std::ostream* out) {
  *out << "{offset " << hit.offset << ", length " << hit.length << "}";
}
void PrintTo(SearchPath path, std::ostream* out) { *out << search_path_name(path); }

namespace {

constexpr SearchHit kNoHit = {kNoOccurrence, 0};

const uint8_t* bytes_of(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

class EverySearchPath : public ::testing::TestWithParam<SearchPath> {
 protected:
  void SetUp() override {
    if (!search_path_available(GetParam())) {
      GTEST_SKIP() << "this processor cannot run the " << search_path_name(GetParam()) << " path";
    }
    ASSERT_TRUE(use_search_path(GetParam()));
  }
  void TearDown() override { use_search_path(best_search_path()); }
};

TEST_P(EverySearchPath, FindsWhatAPlainScanFinds) {
  for (const HaystackKind kind : kAllHaystackKinds) {
    for (const uint32_t length : kCandidateCounts) {
      const std::vector<uint8_t> bytes = make_haystack(kind, length, length * 7 + 1);
      const GuardedBytes at_end(bytes.data(), bytes.size(), GuardedBytes::Edge::kEnd);
      const GuardedBytes at_start(bytes.data(), bytes.size(), GuardedBytes::Edge::kStart);
      for (const uint32_t n : {8u, 16u}) {
        const uint32_t count = length >= n ? length - n + 1 : 0;
        for (const Needle& needle : make_needles(bytes, count, length)) {
          SCOPED_TRACE(std::string(haystack_kind_name(kind)) + " length " + std::to_string(length) +
                       " n " + std::to_string(n));
          const uint32_t expected = plain_leftmost(bytes.data(), count, needle.data(), n);
          EXPECT_EQ(fast_search(at_end.data(), length, needle.data(), n), expected);
          EXPECT_EQ(fast_search(at_start.data(), length, needle.data(), n), expected);
        }
      }
    }
  }
}

// The candidate counts a Trevalin tier passes: a whole tier (count16 =
// count8 - 8), a tier cut short where a nearer tier begins (count16 = count8,
// the bytes reaching 8 past the last 8-byte start), none for 16 bytes, and
// one in between.
TEST_P(EverySearchPath, SixteenOrEightPrefersTheLeftmost16ByteOccurrence) {
  for (const HaystackKind kind : kAllHaystackKinds) {
    for (const uint32_t count8 : kCandidateCounts) {
      const uint32_t count16_choices[] = {count8 >= 8 ? count8 - 8 : 0, count8, 0, count8 / 2};
      for (const uint32_t count16 : count16_choices) {
        const uint32_t readable =
            std::max(count8 != 0 ? count8 + 7 : 0, count16 != 0 ? count16 + 15 : 0);
        const std::vector<uint8_t> bytes = make_haystack(kind, readable, count8 * 5 + count16);
        const GuardedBytes haystack(bytes.data(), bytes.size());
        std::vector<Needle> needles = make_needles(bytes, count8, count8);
        // 8-byte occurrences whose next 8 bytes differ, beside 16-byte ones.
        for (size_t k = 0, original = needles.size(); k < original; ++k) {
          Needle first_half_only = needles[k];
          first_half_only[8 + k % 8] ^= 0x01;
          needles.push_back(first_half_only);
        }
        for (const Needle& needle : needles) {
          SCOPED_TRACE(std::string(haystack_kind_name(kind)) + " count8 " + std::to_string(count8) +
                       " count16 " + std::to_string(count16));
          const uint32_t first16 = plain_leftmost(bytes.data(), count16, needle.data(), 16);
          const uint32_t first8 = plain_leftmost(bytes.data(), count8, needle.data(), 8);
          const SearchHit expected = first16 != kNoOccurrence ? SearchHit{first16, 16}
                                     : first8 != kNoOccurrence ? SearchHit{first8, 8}
                                                               : kNoHit;
          EXPECT_EQ(fast_search_16_or_8(haystack.data(), count16, count8, needle.data()), expected);
        }
      }
    }
  }
}

TEST_P(EverySearchPath, SkippingMultiplesOf8MatchesAPlainScan) {
  for (const HaystackKind kind : kAllHaystackKinds) {
    for (const uint32_t count : kCandidateCounts) {
      const uint32_t readable = count != 0 ? count + 7 : 0;
      const std::vector<uint8_t> bytes = make_haystack(kind, readable, count * 3 + 2);
      const GuardedBytes haystack(bytes.data(), bytes.size());
      for (const Needle& needle : make_needles(bytes, count, count)) {
        // The needle right after the haystack, and seven other residues.
        for (uint32_t residue = 0; residue < 8; ++residue) {
          const uint32_t distance_base = readable + residue;
          SCOPED_TRACE(std::string(haystack_kind_name(kind)) + " count " + std::to_string(count) +
                       " distance_base " + std::to_string(distance_base));
          EXPECT_EQ(fast_search_8_skipping_multiples_of_8(haystack.data(), count, needle.data(),
                                                          distance_base),
                    plain_leftmost_skipping_multiples_of_8(bytes.data(), count, needle.data(),
                                                           distance_base));
        }
      }
    }
  }
}

// The vector paths align their loads to the haystack's address, so the same
// bytes are searched from every offset within a 32-byte line.
TEST_P(EverySearchPath, FindsTheSameFromEveryAddressAlignment) {
  constexpr uint32_t kBytes = 400;
  for (const HaystackKind kind : {HaystackKind::kRandom, HaystackKind::kTwoLetters}) {
    const std::vector<uint8_t> bytes = make_haystack(kind, kBytes, 77);
    const GuardedBytes guarded(bytes.data(), bytes.size());
    for (uint32_t shift = 0; shift < 32; ++shift) {
      const uint8_t* const haystack = guarded.data() + shift;
      const uint32_t length = kBytes - shift;
      const std::vector<uint8_t> shifted(bytes.begin() + shift, bytes.end());
      for (const Needle& needle : make_needles(shifted, length - 15, shift)) {
        SCOPED_TRACE(std::string(haystack_kind_name(kind)) + " shift " + std::to_string(shift));
        const uint32_t first16 = plain_leftmost(haystack, length - 15, needle.data(), 16);
        const uint32_t first8 = plain_leftmost(haystack, length - 7, needle.data(), 8);
        EXPECT_EQ(fast_search(haystack, length, needle.data(), 8), first8);
        EXPECT_EQ(fast_search(haystack, length, needle.data(), 16), first16);
        const SearchHit expected = first16 != kNoOccurrence ? SearchHit{first16, 16}
                                   : first8 != kNoOccurrence ? SearchHit{first8, 8}
                                                             : kNoHit;
        EXPECT_EQ(fast_search_16_or_8(haystack, length - 15, length - 7, needle.data()), expected);
        EXPECT_EQ(
            fast_search_8_skipping_multiples_of_8(haystack, length - 7, needle.data(), length),
            plain_leftmost_skipping_multiples_of_8(haystack, length - 7, needle.data(), length));
      }
    }
  }
}

// Two tiny worked cases with the needle right after its haystack, as the
// Morsquet encoder lays them out.
TEST_P(EverySearchPath, PassesOverACopyExactly8BytesBack) {
  const uint8_t* const twice = bytes_of("ABCDEFGHABCDEFGH");
  EXPECT_EQ(fast_search_8_skipping_multiples_of_8(twice, 1, twice + 8, 8), kNoOccurrence);
  const uint8_t* const apart = bytes_of("ABCDEFGHZABCDEFGH");
  EXPECT_EQ(fast_search_8_skipping_multiples_of_8(apart, 2, apart + 9, 9), 0u);
}

// Data repeating every 8 bytes has an occurrence at every eighth start, all
// at multiples of 8 from the needle; shorter periods leave usable ones.
TEST_P(EverySearchPath, FindsNothingUsableInDataRepeatingEvery8Bytes) {
  struct Case {
    uint32_t period;
    uint32_t expected;
  };
  constexpr uint32_t kPosition = 65535;  // a full Morsquet window behind the needle
  for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{4, 3}, Case{8, kNoOccurrence},
                        Case{16, kNoOccurrence}}) {
    std::vector<uint8_t> window(kPosition + 8);
    for (size_t i = 0; i < window.size(); ++i) {
      window[i] = static_cast<uint8_t>("ABCDEFGHIJKLMNOP"[i % c.period]);
    }
    const GuardedBytes guarded(window.data(), window.size());
    SCOPED_TRACE("period " + std::to_string(c.period));
    EXPECT_EQ(fast_search_8_skipping_multiples_of_8(guarded.data(), kPosition - 7,
                                                    guarded.data() + kPosition, kPosition),
              c.expected);
  }
}

TEST_P(EverySearchPath, PrefersA16ByteOccurrenceFarBehindAnEarlier8ByteOne) {
  std::vector<uint8_t> bytes = make_haystack(HaystackKind::kRandom, 400, 99);
  const Needle needle = [&] {
    Needle copy;
    std::memcpy(copy.data(), bytes.data() + 300, 16);
    return copy;
  }();
  std::memcpy(bytes.data() + 5, needle.data(), 8);  // 8 bytes only, far to the left
  const GuardedBytes haystack(bytes.data(), bytes.size());
  EXPECT_EQ(fast_search_16_or_8(haystack.data(), 400 - 15, 400 - 7, needle.data()),
            (SearchHit{300, 16}));
  // With the 16-byte starts cut off before 300 only the 8-byte one is left.
  EXPECT_EQ(fast_search_16_or_8(haystack.data(), 300, 400 - 7, needle.data()),
            (SearchHit{5, 8}));
  // A start at count8 is outside the range even when its bytes are readable.
  EXPECT_EQ(fast_search_16_or_8(haystack.data(), 5, 5, needle.data()), kNoHit);
}

// The needle, too, is read only as far as its length.
TEST_P(EverySearchPath, ReadsNoNeedleBytePastItsLength) {
  const std::vector<uint8_t> bytes = make_haystack(HaystackKind::kText, 300, 5);
  for (const uint32_t start : {0u, 31u, 32u, 150u, 292u}) {
    const GuardedBytes needle8(bytes.data() + start, 8);
    const uint32_t expected8 = plain_leftmost(bytes.data(), 300 - 7, needle8.data(), 8);
    EXPECT_EQ(fast_search(bytes.data(), 300, needle8.data(), 8), expected8);
    const SearchHit expected_hit = expected8 == kNoOccurrence ? kNoHit : SearchHit{expected8, 8};
    EXPECT_EQ(fast_search_16_or_8(bytes.data(), 0, 300 - 7, needle8.data()), expected_hit);
    EXPECT_EQ(fast_search_8_skipping_multiples_of_8(bytes.data(), 300 - 7, needle8.data(), 300),
              plain_leftmost_skipping_multiples_of_8(bytes.data(), 300 - 7, needle8.data(), 300));
    if (start + 16 > bytes.size()) continue;
    const GuardedBytes needle16(bytes.data() + start, 16);
    EXPECT_EQ(fast_search(bytes.data(), 300, needle16.data(), 16),
              plain_leftmost(bytes.data(), 300 - 15, needle16.data(), 16));
  }
}

std::string path_name(const ::testing::TestParamInfo<SearchPath>& info) {
  return search_path_name(info.param);
}

INSTANTIATE_TEST_SUITE_P(, EverySearchPath,
                         ::testing::Values(SearchPath::kAvx2, SearchPath::kSse2,
                                           SearchPath::kPortable),
                         path_name);

// A path reported missing would have its tests skipped, not failed; so the
// detection itself is held against what the kernel says about this processor.
TEST(SearchDispatch, OffersAvx2ExactlyWhereTheProcessorHasIt) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  if (!cpuinfo) GTEST_SKIP() << "no /proc/cpuinfo here";
  std::string line;
  bool has_avx2 = false;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("flags", 0) == 0) {
      has_avx2 = (line + " ").find(" avx2 ") != std::string::npos;
      break;
    }
  }
  EXPECT_EQ(search_path_available(SearchPath::kAvx2), has_avx2);
#if defined(__x86_64__)
  EXPECT_TRUE(search_path_available(SearchPath::kSse2));
#endif
  if (has_avx2) {
    EXPECT_EQ(best_search_path(), SearchPath::kAvx2);
  }
}

}  // namespace
