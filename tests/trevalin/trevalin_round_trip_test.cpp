/*
 * Encodes generated inputs with each encoder, decodes the streams and expects the input back. Most
 * tests go through one helper that also checks the worst-case size; the all-zero test decodes by
 * itself because it counts token sizes in the stream as well. Inputs come from fixed seeds, so a
 * failure repeats with the same bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "common/buffer_layout.h"
#include "tests/support/stream_builders.h"
#include "tests/support/trevalin_stream_walk.h"
#include "tests/trevalin/trevalin_encoders.h"
#include "tests/trevalin/trevalin_guarded_codec.h"

namespace {

using TrevalinRoundTrip = TrevalinEncoderTest;

void expect_round_trip(CompressFunction compress, const Bytes& input, const std::string& what) {
  const Encoded encoded = encode_guarded(input, compress);
  EXPECT_LE(encoded.stream.size(), worst_case_stream_bytes(static_cast<uint32_t>(input.size()))) << what;
  // The limit is the exact input size, so a stream that decodes to even one byte more comes back
  // as damaged.
  const Decoded decoded = decode_guarded(encoded.stream, static_cast<uint32_t>(input.size()));
  // A fatal failure returns from this helper only; the calling test goes on with its next input.
  ASSERT_EQ(decoded.result, input.size()) << what;
  EXPECT_TRUE(decoded.bytes == input) << what;
}

// REQUIRES: alphabet from 1 to 256, as zero would divide by zero and larger values would be cut to
// a byte.
Bytes random_bytes(uint32_t size, uint32_t alphabet, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator() % alphabet);
  return bytes;
}

TEST_P(TrevalinRoundTrip, RandomData) {
  const uint32_t sizes[] = {1, 17, 18, 19, 33, 100, 1000, 4096};
  for (uint32_t size : sizes) {
    expect_round_trip(GetParam().compress, random_bytes(size, 256, size), "random " + std::to_string(size));
    // Two symbols make 8-byte repeats common at every distance.
    expect_round_trip(GetParam().compress, random_bytes(size, 2, size + 1), "two-symbol " + std::to_string(size));
  }
}

TEST_P(TrevalinRoundTrip, TextLikeData) {
  const char* const words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ", "lazy ", "dog, ",
                               "and ", "then ", "sleeps. ", "A ", "compressor ", "window ", "match\n"};
  std::mt19937 generator(7);
  std::string text;
  while (text.size() < 30000) text += words[generator() % (sizeof words / sizeof words[0])];
  expect_round_trip(GetParam().compress, bytes_of(text), "text");
}

TEST_P(TrevalinRoundTrip, PeriodicData) {
  const uint32_t periods[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 100, 1000};
  for (uint32_t period : periods) {
    const Bytes cycle = random_bytes(period, 256, period);
    // Whole cycles are added up to at least 5000 bytes, then the end is cut, for many periods
    // inside a cycle: period 17 grows to 5015 and is cut to 4997, which is 293 cycles and 16
    // bytes.
    Bytes input;
    while (input.size() < 5000) input.insert(input.end(), cycle.begin(), cycle.end());
    input.resize(5000 - period % 7);
    expect_round_trip(GetParam().compress, input, "period " + std::to_string(period));
  }
}

// Indexed by token_bytes, 0 to 3; slot 0 takes the items without a match token.
struct TokenCounts {
  uint32_t by_size[4];
};

TokenCounts count_tokens(const Bytes& stream) {
  TokenCounts counts{};
  for (const TrevalinItem& item : walk_trevalin_stream(stream)) ++counts.by_size[item.token_bytes];
  return counts;
}

TEST_P(TrevalinRoundTrip, ZerosBeyondTheWindowUseEveryTier) {
  // The window base moves off the input start at 2,097,151; on the way the
  // mid, short and near tiers come into being one after the other.
  const Bytes input(2300000, 0);
  // Tiers start at fixed offsets from the window base, not from the current position, so early
  // matches take 3-byte tokens and 1-byte ones appear only as the first window ends.
  const Encoded encoded = encode(input);
  const TokenCounts counts = count_tokens(encoded.stream);
  EXPECT_GT(counts.by_size[1], 0u);
  EXPECT_GT(counts.by_size[2], 0u);
  EXPECT_GT(counts.by_size[3], 0u);
  const Decoded decoded = decode_guarded(encoded.stream, static_cast<uint32_t>(input.size()));
  ASSERT_EQ(decoded.result, input.size());
  EXPECT_TRUE(decoded.bytes == input);
}

TEST_P(TrevalinRoundTrip, LongPeriodBeyondTheWindow) {
  // A random cycle of 10,007 bytes is too long for the short tier, so the
  // full window is crossed with mid-tier 3-byte tokens.
  const Bytes cycle = random_bytes(10007, 256, 10007);
  // Ends at 225 whole cycles, 2,251,575 bytes, which is past the 2,097,151-byte window.
  Bytes input;
  while (input.size() < 2250000) input.insert(input.end(), cycle.begin(), cycle.end());
  expect_round_trip(GetParam().compress, input, "period 10007");
}

QUELVORAN_FOR_EACH_TREVALIN_ENCODER(TrevalinRoundTrip);

}  // namespace
