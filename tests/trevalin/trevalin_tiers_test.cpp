// One input of 2,160,000 bytes, long enough for a full window, in which each
// tier decision the format depends on happens at a known position. The
// background repeats every 16 bytes, so it encodes quickly; the planted
// blocks use byte values the background never holds, so each of them occurs
// only where it is planted.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "tests/support/stream_builders.h"
#include "tests/support/trevalin_stream_walk.h"
#include "tests/trevalin/trevalin_encoders.h"
#include "tests/trevalin/trevalin_guarded_codec.h"

namespace {

using TrevalinTiers = TrevalinEncoderTest;

constexpr uint32_t kInputBytes = 2160000;
constexpr uint32_t kWindowBytes = 2097151;

// Planted blocks: F far back; M and its later copy 100,000 apart; W in the
// mid tier and W's first half in the short tier; U twice in a row.
constexpr uint32_t kFFirst = 100000, kFAgain = 2150000;
constexpr uint32_t kMFirst = 2010000, kMAgain = 2110000;
constexpr uint32_t kWFirst = 2080000, kWHalf = 2126000, kWAgain = 2130000;
constexpr uint32_t kUFirst = 2140000;

struct TierFixture {
  Bytes input;
  Encoded encoded;
  std::vector<TrevalinItem> items;
};

Bytes tier_input() {
  Bytes input(kInputBytes);
  for (uint32_t i = 0; i < kInputBytes; ++i) input[i] = static_cast<uint8_t>(0x20 + i % 16);
  auto put = [&input](uint32_t at, const Bytes& part) { std::copy(part.begin(), part.end(), input.begin() + at); };
  const Bytes f16 = distinct_bytes(0x80, 16), m8 = distinct_bytes(0x90, 8), w1 = distinct_bytes(0x98, 8),
              w2 = distinct_bytes(0xA0, 8), x8 = distinct_bytes(0xA8, 8), n8 = distinct_bytes(0xB0, 8),
              u8 = distinct_bytes(0xB8, 8), v8 = distinct_bytes(0xC0, 8);
  put(kFFirst, f16);
  put(kMFirst, m8);
  put(kWFirst, join({w1, w2}));
  put(kWHalf, join({w1, x8}));
  // A separator byte before each later copy keeps a background match from
  // running into it, so the encoder arrives exactly at the copy.
  put(kMAgain - 1, join({{0x40}, m8, n8}));
  put(kWAgain - 1, join({{0x41}, w1, w2}));
  put(kUFirst, join({u8, u8, v8}));
  put(kFAgain - 1, join({{0x42}, f16}));
  return input;
}

// Encoded once per encoder and shared by the tests below.
const TierFixture& tier_fixture(CompressFunction compress) {
  static std::map<CompressFunction, TierFixture> fixtures;
  auto found = fixtures.find(compress);
  if (found != fixtures.end()) return found->second;
  TierFixture& f = fixtures[compress];
  f.input = tier_input();
  f.encoded = encode_guarded(f.input, compress);
  f.items = walk_trevalin_stream(f.encoded.stream);
  return f;
}

struct ExpectedMatch {
  const char* what;
  uint32_t position;
  uint32_t token_bytes;
  uint32_t length;
  uint32_t distance;
};

TEST_P(TrevalinTiers, EachTierDecisionAtItsPlantedPosition) {
  const TierFixture& f = tier_fixture(GetParam().compress);
  const ExpectedMatch expected[] = {
      // The near tier's direct scan includes its last candidate, current - 8.
      {"near tier, last candidate", kUFirst + 8, 1, 8, 8},
      // W1 in the short tier beats the whole of W in the mid tier.
      {"nearer 8 bytes over farther 16", kWAgain, 2, 8, kWAgain - kWHalf},
      {"mid tier", kMAgain, 3, 8, kMAgain - kMFirst},
      {"full tier", kFAgain, 3, 16, kFAgain - kFFirst},
  };
  for (const ExpectedMatch& e : expected) {
    const TrevalinItem* match = trevalin_match_at(f.items, e.position);
    ASSERT_NE(match, nullptr) << e.what;
    EXPECT_EQ(match->token_bytes, e.token_bytes) << e.what;
    EXPECT_EQ(match->length, e.length) << e.what;
    EXPECT_EQ(match->distance, e.distance) << e.what;
  }
}

TEST_P(TrevalinTiers, AllTokenSizesAndLengthsAppearAndDecode) {
  const TierFixture& f = tier_fixture(GetParam().compress);
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> tokens;  // (token bytes, length) -> count
  for (const TrevalinItem& item : f.items) {
    if (item.token_bytes == 0) continue;
    ++tokens[{item.token_bytes, item.length}];
    // Every distance fits its token and never reaches before the window.
    EXPECT_LE(item.distance, (1u << (8 * item.token_bytes - 3)) - 1);
    EXPECT_LE(item.distance, std::min(item.decoded_position, kWindowBytes));
    EXPECT_GE(item.distance, item.length);
  }
  for (uint32_t k = 1; k <= 3; ++k) {
    EXPECT_GT((tokens[{k, 8}]), 0u) << k;
    EXPECT_GT((tokens[{k, 16}]), 0u) << k;
  }
  const Decoded decoded = decode_guarded(f.encoded.stream, kInputBytes);
  ASSERT_EQ(decoded.result, kInputBytes);
  EXPECT_TRUE(decoded.bytes == f.input);
}

QUELVORAN_FOR_EACH_TREVALIN_ENCODER(TrevalinTiers);

TEST(TrevalinTiers, ProductStreamEqualsTheLiteralForm) {
  const TierFixture& literal = tier_fixture(trevalin_compress_literal);
  const TierFixture& product = tier_fixture(trevalin_compress);
  EXPECT_TRUE(product.encoded.stream == literal.encoded.stream);
  EXPECT_EQ(product.encoded.full_runs, literal.encoded.full_runs);
}

}  // namespace
