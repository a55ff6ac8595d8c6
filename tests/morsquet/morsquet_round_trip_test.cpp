/*
 * Encodes generated inputs, walks each stream to check its match distances, then decodes it and
 * expects the input back. The walk comes before the decoder, so a distance the format cannot carry
 * is reported at its own position and not as a mere mismatch. Inputs are built from fixed seeds
 * and patterns, so a failing case repeats exactly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/morsquet/morsquet_stream_walk.h"
#include "tests/morsquet/morsquet_test_codec.h"
#include "tests/support/stream_builders.h"

namespace {

// Xorshift step that advances the caller's state in place. A state of 0 stays 0 forever, so seeds
// must be nonzero.
uint32_t next_random(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// The seed is a by-value copy, so equal seeds give equal bytes; the far-back case relies on this
// to repeat its block 2000 + 60001 = 62,001 bytes later.
Bytes random_bytes(size_t size, uint32_t seed) {
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(next_random(seed) >> 24);
  return bytes;
}

// Words from a small vocabulary with the odd random byte: repeats at every
// distance, near and far, as in source text.
Bytes text_like(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"the ",    "window ",  "match ", "literal ", "run\n", "token ",
                                       "decoder ", "encoder ", "(a, b) ", "{\n  ",   "};\n",  "return "};
  Bytes bytes;
  bytes.reserve(size + 16);
  while (bytes.size() < size) {
    const uint32_t r = next_random(seed);
    if (r % 29 == 0) {
      bytes.push_back(static_cast<uint8_t>(r >> 24));
    } else {
      const std::string_view word = kWords[(r >> 8) % std::size(kWords)];
      bytes.insert(bytes.end(), word.begin(), word.end());
    }
  }
  // The last word can overshoot by up to 7 bytes; this cuts it to the exact size.
  bytes.resize(size);
  return bytes;
}

struct RoundTripCase {
  std::string name;
  Bytes input;
  bool all_literal = false;
};

std::vector<RoundTripCase> round_trip_cases() {
  return {
      {"RandomSmall", random_bytes(3000, 1)},
      {"TextPastTheFullWindow", text_like(150000, 2)},
      {"ZerosPastTheFullWindow", Bytes(150000, 0)},
      // Every copy of a period-8 or period-16 pattern lies at a multiple of
      // 8, so all are passed over, one further search each: kept small.
      {"Period8", repeated(bytes_of("ABCDEFGH"), 50), true},
      {"Period16", repeated(distinct_bytes(100, 16), 40), true},
      {"Period9", repeated(bytes_of("ABCDEFGHI"), 200)},
      {"RandomThenItsCopyFarBack", join({random_bytes(2000, 3), Bytes(60001, 7), random_bytes(2000, 3)})},
  };
}

class MorsquetRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(MorsquetRoundTrip, DecodesToTheInputWithOnlyWritableDistances) {
  const Bytes& input = GetParam().input;
  const Bytes stream = encode_guarded(input);
  for (const MorsquetItem& item : walk_morsquet_stream(stream)) {
    if (item.distance == 0) continue;
    ASSERT_FALSE(GetParam().all_literal) << "token at " << item.decoded_position;
    ASSERT_GE(item.distance, 9u);
    // A multiple of 8 has its low three bits clear, so its first byte would read as a run header:
    // 16 is 0x10, a run of two.
    ASSERT_NE(item.distance % 8, 0u);
    ASSERT_LE(item.distance, item.decoded_position);
  }
  const DecodeResult decoded = decode_guarded(stream, static_cast<uint32_t>(input.size()));
  ASSERT_EQ(decoded.length, input.size());
  EXPECT_TRUE(decoded.output == input);
}

INSTANTIATE_TEST_SUITE_P(Inputs, MorsquetRoundTrip, testing::ValuesIn(round_trip_cases()),
                         [](const auto& test_info) { return test_info.param.name; });

}  // namespace
