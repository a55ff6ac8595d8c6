// The indexed Morsquet finder against the literal one, position by position,
// on random inputs with copies of the needle planted where the tiers meet and
// at distances that are multiples of 8.
//
// Random bytes hold no 8-byte repeat by chance, so the planted copies are the
// only occurrences. The index catches up with whatever positions the calls
// skipped, so each case is asked from a few starting points and once with
// gaps between the calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morsquet/morsquet_index_finder.h"
#include "reference/morsquet_literal_match_finder.h"
#include "tests/encoders/encoder_inputs.h"
#include "tests/support/codec_workspace.h"

namespace {

struct FinderCase {
  std::string name;
  uint32_t position;             // where the needle is
  std::vector<uint32_t> copies;  // starts of copies of its 8 bytes
  uint32_t distance;             // the answer at position, kNoMorsquetMatch for none
};

constexpr uint32_t kFull = 70000;  // past 65,535: the window is full
constexpr uint32_t kBaseAtFull = kFull - 65535;
constexpr uint32_t kNone = kNoMorsquetMatch;
// How far before and after the needle's position the finders are compared.
constexpr uint32_t kReach = 7;

std::vector<FinderCase> finder_cases() {
  return {
      // Full window: the near tier is the last 16,383 bytes.
      {"Distance8PassedOver", kFull, {kFull - 8}, kNone},
      {"Distance9", kFull, {kFull - 9}, 9},
      {"MultiplesOf8PassedOver", kFull, {kFull - 16, kFull - 24, kFull - 33}, 33},
      {"LeftmostAcceptedInNearTier", kFull, {kFull - 10001, kFull - 101}, 10001},
      {"NearTierStart", kFull, {kFull - 16383}, 16383},
      {"FullTierLastCandidate", kFull, {kFull - 16385}, 16385},
      {"NearBeatsFull", kFull, {kFull - 30001, kFull - 101}, 101},
      {"PassedOverInNearAcceptedInFull", kFull, {kFull - 40001, kFull - 16}, 40001},
      {"WindowBase", kFull, {kBaseAtFull}, 65535},
      {"JustBeforeWindowBase", kFull, {kBaseAtFull - 2}, kNone},
      // While the window fills, the near tier begins at 49,152.
      {"NearTierAppears", 50001, {1000, 49152}, 849},
      {"JustBeforeNearTier", 50001, {1000, 49151}, 49001},
      {"NearTierTooShort", 49155, {49140}, 15},
      {"WindowStartsMoving", 65537, {2}, 65535},
      {"WindowPassedBy", 65537, {1}, kNone},
      // The input's first bytes, where the first anchors have no room before
      // them, and a window holding only a few starts.
      {"InputStart", 40, {0, 17}, 23},
      {"FewStarts", 10, {0}, 10},
  };
}

class MorsquetFinder : public testing::TestWithParam<FinderCase> {};

TEST_P(MorsquetFinder, AnswersAsTheLiteralFinderFromEveryStartingPoint) {
  const FinderCase& c = GetParam();
  Bytes input = random_input(c.position + 64, c.position);
  for (const uint32_t start : c.copies) plant_copy(input, c.position, start, 8);
  const uint32_t size = static_cast<uint32_t>(input.size());
  const uint32_t first = c.position > kReach ? c.position - kReach : 0;
  const uint32_t last = c.position + kReach;
  std::vector<uint32_t> expected;
  for (uint32_t p = first; p <= last; ++p) {
    expected.push_back(morsquet_find_match_literal(input.data(), morsquet_window_base(p), p));
  }
  // The case must reach the tier it was written for.
  EXPECT_EQ(expected[c.position - first], c.distance);

  uint8_t* const workspace = shared_codec_workspace(kMorsquetWorkspaceBytes);
  // Consecutive calls from each of the first positions.
  for (uint32_t start = first; start <= c.position; ++start) {
    MorsquetIndexFinder finder = morsquet_index_finder_start(workspace, input.data(), size);
    for (uint32_t p = start; p <= last; ++p) {
      ASSERT_EQ(morsquet_find_match_indexed(finder, input.data(), morsquet_window_base(p), p), expected[p - first])
          << "position " << p << ", calls from " << start;
    }
  }
  // Calls with gaps, as after matches.
  MorsquetIndexFinder finder = morsquet_index_finder_start(workspace, input.data(), size);
  for (uint32_t p = first; p <= last; p += 3) {
    ASSERT_EQ(morsquet_find_match_indexed(finder, input.data(), morsquet_window_base(p), p), expected[p - first])
        << "position " << p << ", every third";
  }
}

INSTANTIATE_TEST_SUITE_P(PlantedCopies, MorsquetFinder, testing::ValuesIn(finder_cases()),
                         [](const testing::TestParamInfo<FinderCase>& param_info) { return param_info.param.name; });

// A table of 32 buckets, far fewer than any real input gets, holding up to
// some 100 keys: buckets fill, keys live past their home bucket, and as the
// stretches of each period leave the window their keys die, so removals
// from full buckets move keys back. Every answer must still be the literal
// finder's.
TEST(MorsquetFinderCrowded, AnswersAsTheLiteralFinderWhileBucketsOverflow) {
  Bytes input;
  const uint32_t periods[] = {5, 7, 11, 13, 6, 9, 10, 12, 7, 5, 14, 9};
  for (uint32_t i = 0; i < 12; ++i) {
    const Bytes stretch = periodic_input(17000 + 977 * i, periods[i], 40 + i);
    input.insert(input.end(), stretch.begin(), stretch.end());
  }
  const uint32_t size = static_cast<uint32_t>(input.size());
  MorsquetIndexFinder finder = morsquet_index_finder_start(shared_codec_workspace(kMorsquetWorkspaceBytes), input.data(), size);
  finder.index = window_index_attach(shared_codec_workspace(kMorsquetWorkspaceBytes), 32, WorkspaceContents::kAny);
  for (uint32_t p = 0; p + 10 <= size; ++p) {
    ASSERT_EQ(morsquet_find_match_indexed(finder, input.data(), morsquet_window_base(p), p),
              morsquet_find_match_literal(input.data(), morsquet_window_base(p), p))
        << "position " << p;
  }
}

}  // namespace
