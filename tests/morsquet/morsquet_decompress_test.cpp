#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/codec.h"
#include "morsquet/morsquet.h"
#include "tests/morsquet/morsquet_test_codec.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/stream_builders.h"

namespace {

const Bytes kDigits = bytes_of("0123456789");

Bytes letters(uint32_t count, uint8_t first = 'a') {
  Bytes bytes(count);
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

Bytes run_of(uint32_t count, uint8_t first = 'a') { return literal_run(letters(count, first)); }

// Ten full runs: 310 bytes, enough that the items behind them are decoded in
// the loop's fast stretches rather than by its careful edges.
Bytes long_prefix() { return repeated(run_of(31), 10); }
Bytes long_prefix_output() { return repeated(letters(31), 10); }
const Bytes kLongTail = repeated(run_of(31), 2);

// Matches add four output bytes per stream byte, the fastest any stream can
// approach the output limit.
Bytes run_then_matches(uint32_t matches) { return join({run_of(31), repeated(morsquet_token(9), matches), run_of(31)}); }

struct ValidCase {
  std::string name;
  Bytes stream;
  Bytes decoded;
  uint32_t output_limit;  // also the decoded size: each case ends exactly at its limit
                          // (decoded left empty: the length alone is checked)
};

std::vector<ValidCase> valid_cases() {
  const Bytes abcdefgh = bytes_of("ABCDEFGH");
  return {
      {"EmptyStream", {}, {}, 0},
      {"RunTokenRun", join({literal_run("ABCDEFGHZ"), morsquet_token(9), literal_run(kDigits)}),
       join({bytes_of("ABCDEFGHZ"), abcdefgh, kDigits}), 27},
      // 0x10 0x00 would be distance 16, which no encoder writes: 0x10 opens a
      // run of two, and 0x00 is its first literal.
      {"SixteenIsARunOfTwo", {0x10, 0x00, 'y'}, {0x00, 'y'}, 2},
      {"EmptyRunHeaders", {0x00, 0x08, 'a', 0x00}, bytes_of("a"), 1},
      {"FullRunThenRunOfOne", join({run_of(31, 'A'), literal_run("z")}), join({letters(31, 'A'), bytes_of("z")}),
       32},
      // Boundaries the damage checks must let through.
      {"DistanceEqualsDecodedBytes", join({literal_run("ABCDEFGHZ"), morsquet_token(9)}),
       join({bytes_of("ABCDEFGHZ"), abcdefgh}), 17},
      {"RunEndsExactlyAtStreamEnd", bytes_of("\x18" "abc"), bytes_of("abc"), 3},
      {"OutputExactlyAtLimit", join({run_of(9), morsquet_token(9), run_of(31)}),
       join({letters(9), letters(8), letters(31)}), 48},
      {"DistanceEqualsDecodedBytesInAStretch", join({long_prefix(), morsquet_token(310), kLongTail}),
       join({long_prefix_output(), letters(8), repeated(letters(31), 2)}), 380},
      {"MatchesRightUpToTheLimit", run_then_matches(1000), {}, 31 + 8000 + 31},
  };
}

class MorsquetValidStream : public testing::TestWithParam<ValidCase> {};

TEST_P(MorsquetValidStream, DecodesByteForByteInsideItsAllowances) {
  const ValidCase& c = GetParam();
  const DecodeResult checked = decode_guarded(c.stream, c.output_limit);
  ASSERT_EQ(checked.length, c.output_limit);
  if (!c.decoded.empty()) {
    EXPECT_EQ(checked.output, c.decoded);
  }
  // The benchmark's unchecked loop must decode valid streams identically.
  const DecodeResult unchecked = decode_unchecked_guarded(c.stream, c.output_limit);
  EXPECT_EQ(unchecked.length, checked.length);
  EXPECT_EQ(unchecked.output, checked.output);
}

INSTANTIATE_TEST_SUITE_P(Examples, MorsquetValidStream, testing::ValuesIn(valid_cases()),
                         [](const auto& test_info) { return test_info.param.name; });

TEST(MorsquetDecompress, LargestDistanceCopiesFromTheFirstByte) {
  // 2114 full runs and one byte: 65,535 bytes, so distance 65,535 reaches
  // back to byte 0.
  const Bytes stream = join({repeated(run_of(31, 'A'), 2114), run_of(1, '#'), morsquet_token(65535)});
  const DecodeResult result = decode_guarded(stream, 65543);
  ASSERT_EQ(result.length, 65543u);
  EXPECT_EQ(Bytes(result.output.end() - 8, result.output.end()), letters(8, 'A'));
}

struct DamagedCase {
  std::string name;
  Bytes stream;
  uint32_t output_limit;
};

std::vector<DamagedCase> damaged_cases() {
  return {
      {"TokenBeforeAnyOutput", morsquet_token(9), 100},
      {"DistanceOnePastDecodedBytes", join({run_of(9), morsquet_token(10)}), 100},
      {"LargestDistanceTooFarBack", join({run_of(31), morsquet_token(65535)}), 100},
      {"DistanceOne", join({run_of(16), morsquet_token(1)}), 100},
      {"DistanceSeven", join({run_of(16), morsquet_token(7)}), 100},
      {"TokenSecondByteBeyondStream", join({run_of(16), Bytes{0x09}}), 100},
      {"RunLongerThanBytesLeft", bytes_of("\x18" "ab"), 100},
      {"FullRunHeaderAlone", Bytes{0xF8}, 100},
      {"RunBeyondOutputLimit", run_of(9), 8},
      {"MatchBeyondOutputLimit", join({run_of(9), morsquet_token(9)}), 16},
      {"DamageAfterValidItems", join({run_of(20), morsquet_token(9), morsquet_token(3)}), 100},
      // The same damage where the loop runs its fast stretches.
      {"DistanceOneInAStretch", join({long_prefix(), morsquet_token(1), kLongTail}), 1000},
      {"DistanceSevenInAStretch", join({long_prefix(), morsquet_token(7), kLongTail}), 1000},
      {"DistanceOnePastDecodedBytesInAStretch", join({long_prefix(), morsquet_token(311), kLongTail}), 1000},
      {"MatchesOneByteBeyondTheLimit", run_then_matches(1000), 31 + 8000 + 31 - 1},
      {"RunOneByteBeyondTheLimit", join({long_prefix(), kLongTail}), 371},
      {"RunCutOffAfterAStretch", join({long_prefix(), Bytes{0xF8}, letters(5)}), 1000},
  };
}

class MorsquetDamagedStream : public testing::TestWithParam<DamagedCase> {};

TEST_P(MorsquetDamagedStream, IsReportedWithoutReachingOutsideTheBuffers) {
  const DamagedCase& c = GetParam();
  EXPECT_EQ(decode_guarded(c.stream, c.output_limit).length, kDamagedStream);
}

INSTANTIATE_TEST_SUITE_P(Table, MorsquetDamagedStream, testing::ValuesIn(damaged_cases()),
                         [](const auto& test_info) { return test_info.param.name; });

}  // namespace

namespace {

// No encoder writes a stream of 2 GiB or more, and the checks rely on none
// being decoded: such a size is refused before a byte is read. The stream
// here is 8 empty runs and then a guard page, so a decoder that started
// would walk into the page.
TEST(MorsquetDecompress, StreamOf2GiBOrMoreIsRefusedBeforeAnyRead) {
  ScopedGuardedBuffer stream(guarded_buffer_create(8, 0x00));
  ScopedGuardedBuffer output(guarded_output(64));
  for (const uint32_t size : {0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(morsquet_decompress_limited(stream.buffer.data, size, output.buffer.data, 64), kDamagedStream);
    EXPECT_EQ(morsquet_decompress(stream.buffer.data, size, output.buffer.data), kDamagedStream);
  }
}

// What the driver makes resident: the items' decoded sizes, read from their
// first bytes, for sound streams and for a damaged one's cut-off last item.
TEST(MorsquetDecodedLength, AddsUpTheItemsFirstBytesSay) {
  const struct {
    const char* name;
    Bytes stream;
    uint64_t decoded_length;
  } cases[] = {
      {"empty stream", {}, 0},
      {"run, token, run", join({literal_run("ABCDEFGHZ"), morsquet_token(9), literal_run("0123456789")}), 27},
      {"count-0 header", {0x00, 0x08, 'z'}, 1},
      {"run cut off by the end counts whole", {0xF8, 'a', 'b'}, 31},
      {"token cut off by the end counts whole", join({literal_run("ABCDEFGHZ"), {0x09}}), 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(morsquet_decoded_length(c.stream.data(), static_cast<uint32_t>(c.stream.size())), c.decoded_length);
  }
}

}  // namespace
