#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/stream_builders.h"
#include "tests/support/trevalin_stream_walk.h"
#include "tests/trevalin/trevalin_encoders.h"
#include "tests/trevalin/trevalin_guarded_codec.h"

namespace {

using TrevalinCompress = TrevalinEncoderTest;

TEST_P(TrevalinCompress, UpTo18BytesIsOneLiteralRun) {
  // Zeros would match anywhere a search happened; the only search, at
  // position 0, has an empty window.
  for (uint32_t size = 1; size <= 18; ++size) {
    const Bytes input(size, 0);
    const Encoded encoded = encode(input);
    EXPECT_EQ(encoded.stream, literal_run(input)) << size;
    EXPECT_EQ(encoded.full_runs, 0u) << size;
  }
  EXPECT_EQ(encode(Bytes(17, 0)).stream[0], 0x88);
  EXPECT_EQ(encode(Bytes(18, 0)).stream[0], 0x90);
}

TEST_P(TrevalinCompress, EmptyInputGivesAnEmptyStream) {
  const Encoded encoded = encode({});
  EXPECT_TRUE(encoded.stream.empty());
  EXPECT_EQ(encoded.full_runs, 0u);
}

struct FullRunCase {
  uint32_t size;
  uint32_t full_runs;
};

TEST_P(TrevalinCompress, OnlyARunOverflowedByAFurtherLiteralIsFull) {
  // A run of 31 closed by the end of the input is not counted.
  const FullRunCase cases[] = {{31, 0}, {32, 1}, {62, 1}, {63, 2}};
  for (const FullRunCase& c : cases) {
    const Bytes input = distinct_bytes(0x80, c.size);
    Bytes expected;
    for (uint32_t at = 0; at < c.size; at += 31) {
      const uint32_t count = c.size - at < 31 ? c.size - at : 31;
      expected = join({expected, literal_run(Bytes(input.begin() + at, input.begin() + at + count))});
    }
    const Encoded encoded = encode(input);
    EXPECT_EQ(encoded.stream, expected) << c.size;
    EXPECT_EQ(encoded.full_runs, c.full_runs) << c.size;
  }
  const Bytes input = distinct_bytes(0x80, 32);
  EXPECT_EQ(encode(input).stream,
            join({{0xF8}, Bytes(input.begin(), input.begin() + 31), {0x08, input[31]}}));
}

TEST_P(TrevalinCompress, RunOf31ClosedByAMatchIsNotFull) {
  // 31 novel bytes, then the first 16 again: the run closes at 31 because a
  // match follows, not because a 32nd literal arrived.
  const Bytes novel = distinct_bytes(0x80, 31);
  const Bytes tail = distinct_bytes(0x20, 18);
  const Bytes input = join({novel, Bytes(novel.begin(), novel.begin() + 16), tail});
  const Encoded encoded = encode(input);
  EXPECT_EQ(encoded.stream, join({literal_run(novel), trevalin_token(3, 31, 16), literal_run(tail)}));
  EXPECT_EQ(encoded.full_runs, 0u);
}

TEST_P(TrevalinCompress, SixteenByteRepeatBecomesAThreeByteToken) {
  const Bytes x = distinct_bytes(0x40, 16);
  const Bytes tail = distinct_bytes(0x60, 18);
  const Encoded encoded = encode(join({x, x, tail}));
  EXPECT_EQ(encoded.stream, join({{0x80}, x, {0x87, 0x00, 0x00}, {0x90}, tail}));
  EXPECT_EQ(encoded.stream.size(), 39u);
}

TEST_P(TrevalinCompress, EightByteRepeatAtDistanceNine) {
  const Bytes a_to_h = bytes_of("ABCDEFGH");
  const Bytes tail = distinct_bytes(0x60, 18);
  const Encoded encoded = encode(join({a_to_h, bytes_of("Z"), a_to_h, tail}));
  EXPECT_EQ(encoded.stream, join({{0x48}, a_to_h, bytes_of("Z"), {0x4B, 0x00, 0x00}, {0x90}, tail}));
}

TEST_P(TrevalinCompress, RepeatWithinTheLast17PositionsStaysLiteral) {
  // X, 4 filler bytes, X at position 12, then t more bytes: position 12 is
  // searched exactly when 12 + 17 < 20 + t.
  const Bytes x = distinct_bytes(0x40, 8);
  const Bytes filler = distinct_bytes(0x50, 4);
  const Bytes searched_tail = distinct_bytes(0x60, 10);
  const Bytes unsearched_tail = distinct_bytes(0x60, 9);
  EXPECT_EQ(encode(join({x, filler, x, searched_tail})).stream,
            join({literal_run(join({x, filler})), trevalin_token(3, 12, 8), literal_run(searched_tail)}));
  EXPECT_EQ(encode(join({x, filler, x, unsearched_tail})).stream,
            literal_run(join({x, filler, x, unsearched_tail})));
}

TEST_P(TrevalinCompress, BeforeTheWindowFillsOnlyTheFullTierExists) {
  // X8 Q8 at 0, X16 = X8 X8' at 3,000, X16 again at 6,000; zeros between.
  // At 3,000 only the 8-byte X8 occurs: 3,000 back, yet a 3-byte token,
  // since the short tier does not exist yet. At 6,000 the 16-byte occurrence
  // at 3,000 wins over the 8-byte one at 0, although it is not leftmost.
  const Bytes x8 = distinct_bytes(0x80, 8), q8 = distinct_bytes(0x88, 8), x8b = distinct_bytes(0x90, 8);
  Bytes input(6100, 0);
  auto put = [&input](uint32_t at, const Bytes& part) { std::copy(part.begin(), part.end(), input.begin() + at); };
  put(0, join({x8, q8}));
  put(3000, join({x8, x8b}));
  put(5999, {0x41});  // a novel byte, so no match reaches across 6,000
  put(6000, join({x8, x8b}));
  const Encoded encoded = encode(input);
  const std::vector<TrevalinItem> items = walk_trevalin_stream(encoded.stream);

  const TrevalinItem* at_3000 = trevalin_match_at(items, 3000);
  ASSERT_NE(at_3000, nullptr);
  EXPECT_EQ(at_3000->token_bytes, 3u);
  EXPECT_EQ(at_3000->length, 8u);
  EXPECT_EQ(at_3000->distance, 3000u);

  const TrevalinItem* at_6000 = trevalin_match_at(items, 6000);
  ASSERT_NE(at_6000, nullptr);
  EXPECT_EQ(at_6000->token_bytes, 3u);
  EXPECT_EQ(at_6000->length, 16u);
  EXPECT_EQ(at_6000->distance, 3000u);

  EXPECT_EQ(decode_guarded(encoded.stream, static_cast<uint32_t>(input.size())).bytes, input);
}

std::string progress_line(const char* spinner, int percent) {
  return std::string(spinner) + "; Each rotation means 64KB are encoded; Done " + std::to_string(percent) + "%\r";
}

TEST_P(TrevalinCompress, TicksOncePerMultipleOf65536) {
  // Zeros: 16 literals, then 16-byte matches from position 16, which land
  // exactly on 65,536, 131,072 and 196,608.
  const Encoded encoded = encode(Bytes(200000, 0));
  // (position + 1) * 100 / 200,001, truncated.
  EXPECT_EQ(encoded.console, progress_line("|", 32) + progress_line("/", 65) + progress_line("-", 98));
}

TEST_P(TrevalinCompress, MatchSteppingOverAMultipleTicksAtItsEnd) {
  // Five novel bytes shift the 16-byte matches to 21 + 16j, so the match
  // from 65,525 to 65,541 crosses 65,536. With 66,200 bytes a tick at 65,541
  // shows 99% (65,542 * 100 / 66,201) and one at 65,536 would show 98%.
  Bytes input(66200, 0);
  const Bytes novel = bytes_of("vwxyz");
  std::copy(novel.begin(), novel.end(), input.begin());
  const Encoded encoded = encode(input);
  const std::vector<TrevalinItem> items = walk_trevalin_stream(encoded.stream);
  const TrevalinItem* crossing = trevalin_match_at(items, 65525);
  ASSERT_NE(crossing, nullptr);
  EXPECT_EQ(crossing->length, 16u);
  EXPECT_EQ(encoded.console, progress_line("|", 99));
}

QUELVORAN_FOR_EACH_TREVALIN_ENCODER(TrevalinCompress);

}  // namespace
