// The chunk finder against the literal one, position by position,
// on random inputs with copies of the needle planted where the tiers meet.
//
// Random bytes hold no 8-byte repeat by chance, so the planted copies are the
// only occurrences. A chunk begins at the first call past the last chunk,
// so each case is asked from a few starting points (each puts the chunk
// edges and the chunk's first window elsewhere) and once with gaps between
// the calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/encoders/encoder_inputs.h"
#include "tests/encoders/trevalin_match_text.h"
#include "tests/support/codec_workspace.h"
#include "trevalin/trevalin_chunk_finder.h"
#include "trevalin/trevalin_workspace.h"
#include "reference/trevalin_literal_finder.h"

namespace {

// A copy of the needle's first `length` bytes starting at `start`.
struct Plant {
  uint32_t start;
  uint32_t length;
};

struct FinderCase {
  std::string name;
  uint32_t position;  // where the needle is
  std::vector<Plant> plants;
  bool found = true;  // whether the needle's position has a match
  // Also asked with calls from the input start, so that the positions
  // compared straddle the edge of the first chunk.
  bool from_start = false;
};

constexpr uint32_t kFull = 2100000;  // past 2,097,151: the window is full
constexpr uint32_t kBaseAtFull = kFull - 2097151;
// Where a chunk begun at the input start ends and the next begins.
constexpr uint32_t kEdge = kTrevalinChunkPositions;
// How far before and after the needle's position the finders are compared.
constexpr uint32_t kReach = 7;

std::vector<FinderCase> finder_cases() {
  return {
      // Full window: tiers of 31, 8,191, 131,071 and 2,097,151 bytes.
      {"NearLastCandidate8", kFull, {{kFull - 8, 8}}},
      {"NearLastCandidate16", kFull, {{kFull - 16, 16}}},
      {"NearFirstCandidate", kFull, {{kFull - 31, 16}}},
      {"ShortFirstCandidate", kFull, {{kFull - 32, 8}}},
      {"ShortTierStart", kFull, {{kFull - 8191, 16}}},
      {"MidLastCandidate", kFull, {{kFull - 8192, 8}}},
      {"MidTierStart", kFull, {{kFull - 131071, 8}}},
      {"FullLastCandidate", kFull, {{kFull - 131072, 16}}},
      {"WindowBase", kFull, {{kBaseAtFull, 16}}},
      {"JustBeforeWindowBase", kFull, {{kBaseAtFull - 1, 16}}, false},
      {"Nearer8BeatsFarther16", kFull, {{kFull - 5000, 16}, {kFull - 20, 8}}},
      {"Later16BeatsEarlier8", kFull, {{kFull - 7000, 8}, {kFull - 3000, 16}}},
      {"Leftmost8InTier", kFull, {{kFull - 6000, 8}, {kFull - 4000, 8}}},
      {"Leftmost16InTier", kFull, {{kFull - 100000, 16}, {kFull - 9000, 16}, {kFull - 120000, 8}}},
      {"FullTier16Over8", kFull, {{kFull - 2000000, 8}, {kFull - 1000000, 16}}},
      // While the window fills, the tiers begin at fixed offsets: mid at
      // 1,966,080, short at 2,088,960, near at 2,097,120.
      {"MidTierAppears", 1966090, {{1966080, 8}, {1000, 16}}},
      {"JustBeforeMidTier", 1966090, {{1966079, 8}, {1000, 16}}},
      {"ShortTierAppears", 2088990, {{2088960, 8}, {2000000, 16}}},
      {"JustBeforeShortTier", 2088990, {{2088959, 8}, {2000000, 16}}},
      {"NearTierAppears", 2097140, {{2097120, 8}, {2090000, 16}}},
      {"NearTierTooShortFor16", 2097130, {{2097121, 8}, {2097114, 16}}},
      {"WindowStartsMoving", 2097153, {{2, 8}}},
      {"WindowPassedBy", 2097153, {{1, 16}}, false},
      // Around the edge of the first chunk (calls from the input start): the
      // second chunk's elements begin a window before its first position.
      {"ChunkEdgeNear", kEdge, {{kEdge - 20, 8}, {kEdge - 1000000, 16}}, true, true},
      {"ChunkEdgeShort16", kEdge - 1, {{kEdge - 1 - 8000, 16}, {kEdge - 1 - 3000, 8}}, true, true},
      {"ChunkEdgeMid", kEdge + 2, {{kEdge + 2 - 100000, 16}}, true, true},
      {"ChunkEdgeFull", kEdge - 2, {{kEdge - 2 - 2000000, 16}, {kEdge - 2 - 1500000, 8}}, true, true},
      {"ChunkEdgeWindowBase", kEdge, {{kEdge - 2097151, 16}}, true, true},
      {"ChunkEdgeBeforeWindow", kEdge, {{kEdge - 2097152, 16}}, false, true},
      // The input's first bytes, where the first anchors have no room before
      // them, and a window holding only a few starts.
      {"InputStart", 40, {{0, 8}, {10, 16}}},
      {"FewStarts", 12, {{0, 8}}},
  };
}

Bytes case_input(const FinderCase& c) {
  Bytes input = random_input(c.position + 64, c.position);
  for (const Plant& plant : c.plants) plant_copy(input, c.position, plant.start, plant.length);
  return input;
}

class TrevalinFinder : public testing::TestWithParam<FinderCase> {};

TEST_P(TrevalinFinder, AnswersAsTheLiteralFinderFromEveryStartingPoint) {
  const FinderCase& c = GetParam();
  const Bytes input = case_input(c);
  const uint32_t size = static_cast<uint32_t>(input.size());
  const uint32_t first = c.position > kReach ? c.position - kReach : 0;
  const uint32_t last = c.position + kReach;
  std::vector<std::string> expected;
  for (uint32_t p = first; p <= last; ++p) {
    expected.push_back(describe(trevalin_find_match_literal(input.data(), trevalin_window_base(p), p)));
  }
  // The case must reach the tier it was written for.
  EXPECT_EQ(expected[c.position - first] != describe({0, 0, 0}), c.found) << expected[c.position - first];

  uint8_t* const workspace = shared_codec_workspace(kTrevalinWorkspaceBytes);
  // Consecutive calls from the first position, from the needle's, and from
  // the one after it.
  std::vector<uint32_t> starts = {first, c.position, c.position + 1};
  if (c.from_start) starts.push_back(0);
  for (const uint32_t start : starts) {
    TrevalinChunkFinder finder = trevalin_chunk_finder_start(workspace, size);
    for (uint32_t p = start; p <= last; ++p) {
      const TrevalinMatch found = trevalin_find_match_chunked(finder, input.data(), p);
      if (p < first) continue;
      ASSERT_EQ(describe(found), expected[p - first]) << "position " << p << ", calls from " << start;
    }
  }
  // Calls with gaps, as after matches.
  TrevalinChunkFinder finder = trevalin_chunk_finder_start(workspace, size);
  for (uint32_t p = first; p <= last; p += 3) {
    ASSERT_EQ(describe(trevalin_find_match_chunked(finder, input.data(), p)),
              expected[p - first])
        << "position " << p << ", every third";
  }
}

INSTANTIATE_TEST_SUITE_P(PlantedCopies, TrevalinFinder, testing::ValuesIn(finder_cases()),
                         [](const testing::TestParamInfo<FinderCase>& param_info) { return param_info.param.name; });

}  // namespace
