#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/morsquet/morsquet_stream_walk.h"
#include "tests/morsquet/morsquet_test_codec.h"
#include "tests/support/stream_builders.h"

namespace {

const Bytes kDigits = bytes_of("0123456789");
const Bytes kAtoH = bytes_of("ABCDEFGH");

struct EncodeCase {
  std::string name;
  Bytes input;
  Bytes stream;
};

std::vector<EncodeCase> encode_cases() {
  return {
      {"Empty", {}, {}},
      {"OneByte", bytes_of("x"), literal_run("x")},
      // Ten bytes have one search position, 0, and its window is empty.
      {"TenZeros", Bytes(10, 0), literal_run(Bytes(10, 0))},
      // At position 8 the only copy lies at distance 8 and is passed over;
      // position 9 is the first to match, and 17 and 18 sit in the tail.
      {"NineteenZeros", Bytes(19, 0),
       join({literal_run(Bytes(9, 0)), morsquet_token(9), literal_run(Bytes(2, 0))})},
      {"RepeatAtDistanceEightStaysLiteral", join({kAtoH, kAtoH, kDigits}), literal_run(join({kAtoH, kAtoH, kDigits}))},
      {"RepeatAtDistanceNine", join({kAtoH, bytes_of("Z"), kAtoH, kDigits}),
       join({literal_run("ABCDEFGHZ"), morsquet_token(9), literal_run(kDigits)})},
      // A repeat at position 9 is searched only while 9 + 9 < input size.
      {"RepeatEndingTheInputStaysLiteral", join({kAtoH, bytes_of("Z"), kAtoH}), literal_run("ABCDEFGHZABCDEFGH")},
      {"RepeatInTheTailStaysLiteral", join({kAtoH, bytes_of("Z"), kAtoH, bytes_of("0")}),
       literal_run("ABCDEFGHZABCDEFGH0")},
      {"RepeatJustBeforeTheTail", join({kAtoH, bytes_of("Z"), kAtoH, bytes_of("01")}),
       join({literal_run("ABCDEFGHZ"), morsquet_token(9), literal_run("01")})},
      // Copies at distances 9 and 18: the leftmost wins.
      {"LeftmostCopyWins", join({kAtoH, bytes_of("Z"), kAtoH, bytes_of("Y"), kAtoH, kDigits}),
       join({literal_run("ABCDEFGHZ"), morsquet_token(9), literal_run("Y"), morsquet_token(18), literal_run(kDigits)})},
      // The leftmost copy is at distance 24 and is passed over; the search
      // goes on from the byte after it and finds the one at distance 9.
      {"SearchGoesOnPastARejectedCopy",
       join({kAtoH, bytes_of("1234567"), kAtoH, bytes_of("Z"), kAtoH, bytes_of("abcdefghij")}),
       join({literal_run("ABCDEFGH1234567"), morsquet_token(15), literal_run("Z"), morsquet_token(9),
             literal_run("abcdefghij")})},
      {"FullRunThenANewHeader", distinct_bytes(1, 40),
       join({literal_run(distinct_bytes(1, 31)), literal_run(distinct_bytes(32, 9))})},
      {"ExactlyOneFullRun", distinct_bytes(1, 31), literal_run(distinct_bytes(1, 31))},
  };
}

class MorsquetEncode : public testing::TestWithParam<EncodeCase> {};

TEST_P(MorsquetEncode, WritesExactlyThisStream) {
  const EncodeCase& c = GetParam();
  const Bytes stream = encode_guarded(c.input);
  EXPECT_EQ(stream, c.stream);
  EXPECT_EQ(decode_guarded(stream, static_cast<uint32_t>(c.input.size())).output, c.input);
}

INSTANTIATE_TEST_SUITE_P(Examples, MorsquetEncode, testing::ValuesIn(encode_cases()),
                         [](const auto& test_info) { return test_info.param.name; });

// The tiers are offsets from the window base. Each case puts copies of one
// marker in zeros, at the given distances before `position` and at
// `position` itself. The first token that covers the marker at `position`
// starts at or before it, and its distance tells which copy was taken.
struct TierCase {
  std::string name;
  uint32_t position;
  std::vector<uint32_t> copies_back;  // distances of the earlier copies
  uint32_t expected_distance;
};

std::vector<TierCase> tier_cases() {
  return {
      // Before position 49,152 there is only the full tier: the leftmost
      // copy wins even though one lies 101 bytes back.
      {"NoNearTierBeforeItsOffset", 30000, {20001, 101}, 20001},
      // Between 49,152 and 65,535 the near tier starts at 49,152 itself.
      {"NearTierStartsAtItsOffset", 60000, {20001, 101}, 101},
      {"CopyJustBeforeTheNearTier", 60000, {20001, 10849}, 20001},
      // With a full window the near tier covers the last 16,383 bytes.
      {"NearTierHoldsDistance16383", 100000, {40001, 16383}, 16383},
      {"Distance16385IsOnlyInTheFullTier", 100000, {40001, 16385}, 40001},
      {"NearTierGoesOnPastARejectedCopy", 100000, {40001, 16000, 101}, 101},
      {"NearTierWithOnlyRejectedCopies", 100000, {40001, 16000}, 40001},
      {"FullTierReachesTheWindowBase", 100000, {65535, 20000}, 65535},
  };
}

class MorsquetTiers : public testing::TestWithParam<TierCase> {};

TEST_P(MorsquetTiers, TakeTheNearTierFirstThenTheLeftmost) {
  const TierCase& c = GetParam();
  const Bytes marker = bytes_of("Marker!?");
  Bytes input(c.position + 64, 0);
  for (uint32_t back : c.copies_back) std::copy(marker.begin(), marker.end(), input.begin() + (c.position - back));
  std::copy(marker.begin(), marker.end(), input.begin() + c.position);

  const Bytes stream = encode_guarded(input);
  const std::vector<MorsquetItem> items = walk_morsquet_stream(stream);
  const MorsquetItem* first_covering = nullptr;
  for (const MorsquetItem& item : items) {
    if (item.distance != 0 && item.decoded_position + 8 > c.position) {
      first_covering = &item;
      break;
    }
  }
  ASSERT_NE(first_covering, nullptr);
  EXPECT_LE(first_covering->decoded_position, c.position);
  EXPECT_EQ(first_covering->distance, c.expected_distance);
  EXPECT_EQ(decode_guarded(stream, static_cast<uint32_t>(input.size())).output, input);
}

INSTANTIATE_TEST_SUITE_P(Table, MorsquetTiers, testing::ValuesIn(tier_cases()),
                         [](const auto& test_info) { return test_info.param.name; });

std::string progress_line(const char* spinner, int percent, char end) {
  return std::string(spinner) + "; Each rotation means 64KB are encoded; Done " + std::to_string(percent) + "%" +
         end;
}

TEST(MorsquetProgress, NoTickBelow64KiB) {
  EXPECT_EQ(progress_of(Bytes(65535, 0)), progress_line("|", 100, '\n'));
}

TEST(MorsquetProgress, LiteralStepInTheTailTicksAtTheBoundary) {
  // Zeros match at 9 + 8k; 65,529 is in the tail, so 65,535 -> 65,536 is a
  // literal step.
  EXPECT_EQ(progress_of(Bytes(65538, 0)), progress_line("|", 99, '\r') + progress_line("/", 100, '\n'));
}

TEST(MorsquetProgress, MatchesTickOnTheStepThatPassesTheBoundary) {
  // Matches at 9 + 8k pass each boundary by one byte: ticks at 65,537,
  // 131,073 and 196,609.
  EXPECT_EQ(progress_of(Bytes(200000, 0)), progress_line("|", 32, '\r') + progress_line("/", 65, '\r') +
                                                progress_line("-", 98, '\r') + progress_line("\\", 100, '\n'));
}

}  // namespace
