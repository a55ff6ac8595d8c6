// The fast Trevalin encoder against the literal one on inputs past 2,097,151
// bytes, where all four tiers are in use and the window moves.
//
// The background repeats every 4,099 bytes, so the literal finder meets a
// match at almost every position after a short scan. Single changed bytes
// make the positions around them search the whole window; copies of the
// stretches around some of them, at chosen distances, put matches in every
// tier and at its edges; other changes sit where a tier appears or the
// window starts to move, so that a batch of positions straddles the change.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "tests/encoders/encoder_inputs.h"
#include "tests/encoders/encoder_runs.h"
#include "tests/support/trevalin_stream_walk.h"
#include "trevalin/trevalin.h"
#include "reference/trevalin_compress_literal.h"
#include "trevalin/trevalin_first_occurrence_finder.h"

namespace {

constexpr uint32_t kInputBytes = 2300000;

Bytes full_window_input() {
  Bytes input = sprinkled_input(kInputBytes, 4099, 30, 11);
  for (const uint32_t at : {1966078u, 1966083u, 2088958u, 2088963u, 2097118u, 2097125u, 2097150u, 2097153u}) {
    input[at] ^= 0x5A;
  }
  // Tier edges as distances: near 31, short 8,191, mid 131,071, full
  // 2,097,151; each just inside, and some just outside.
  const uint32_t distances[] = {20, 31, 32, 5000, 8191, 8192, 100000, 131071, 131072, 1500000, 2097151, 2097152};
  uint32_t target = 2110000;
  for (const uint32_t distance : distances) {
    const uint32_t source = target - distance;
    input[source] ^= 0xA5;
    plant_copy(input, source - 4, target - 4, 16);
    target += 15000;
  }
  // Half a copy: an 8-byte match where a 16-byte one does not fit the tier.
  input[target - 25] ^= 0xA5;
  plant_copy(input, target - 29, target - 4, 8);
  return input;
}

TEST(TrevalinFullWindow, SameStreamAsTheLiteralFormWithEveryTierInUse) {
  const Bytes input = full_window_input();
  const EncoderRun expected = run_encoder(trevalin_compress_literal, input);

  // The input reaches every token size and both lengths.
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> tokens;  // (token bytes, length) -> count
  for (const TrevalinItem& item : walk_trevalin_stream(expected.stream)) {
    if (item.token_bytes != 0) ++tokens[{item.token_bytes, item.length}];
  }
  for (uint32_t k = 1; k <= 3; ++k) {
    EXPECT_GT((tokens[{k, 8}]), 0u) << k;
    EXPECT_GT((tokens[{k, 16}]), 0u) << k;
  }

  EXPECT_EQ(run_difference(expected, run_encoder(trevalin_compress, input)), "");
}

// Either side of the largest input the first-occurrence finder takes: the
// same background, with changes where the last searched positions (up to
// 1,966,080 and 1,966,081) meet them, so that the ends of both inputs
// search the whole window.
TEST(TrevalinFullWindow, SameStreamAsTheLiteralFormEitherSideOfTheFullTierOnlySize) {
  for (const uint32_t size : {kTrevalinFullTierOnlyBytes, kTrevalinFullTierOnlyBytes + 1}) {
    SCOPED_TRACE(size);
    Bytes input = sprinkled_input(size, 4099, 20, 13);
    for (const uint32_t at : {1966060u, 1966075u, 1966083u, 1966090u}) input[at] ^= 0x5A;
    plant_copy(input, 1966070, 3000, 16);
    EXPECT_EQ(run_difference(run_encoder(trevalin_compress_literal, input), run_encoder(trevalin_compress, input)),
              "");
  }
}

}  // namespace
