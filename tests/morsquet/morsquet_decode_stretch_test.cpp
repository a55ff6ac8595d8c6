// Streams whose items under test come after the first 65,535 decoded bytes.
// From there on no 16-bit distance can reach before the output's start, so
// the decoder's stretches test only that a distance is at least 8; these
// cases hold that stage, and the hand-over to it, to the same verdicts as
// the careful items and the early stretches. The full runs before them are
// chains of full runs, which leave the stretch's own bounds for the
// decode's, so the chains' exits, at the stream's end and at the limit, are
// cases here too. There the stretches take tokens in groups of four slots
// up to a run, so the shapes of such groups, and damage in each of their
// slots, are cases as well. Every case runs on each decode path the
// processor has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/codec.h"
#include "tests/morsquet/morsquet_test_codec.h"
#include "tests/support/decode_paths.h"
#include "tests/support/stream_builders.h"

namespace {

Bytes letters(uint32_t count, uint8_t first = 'a') {
  Bytes bytes(count);
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

Bytes run_of(uint32_t count) { return literal_run(letters(count)); }
Bytes full_runs(uint32_t runs) { return repeated(run_of(31), runs); }
Bytes full_runs_output(uint32_t runs) { return repeated(letters(31), runs); }

// 2,115 full runs: 65,565 decoded bytes, past the largest distance.
constexpr uint32_t kWindowRuns = 2115;
// 2,100 full runs: 65,100 decoded bytes, short of it.
constexpr uint32_t kNearlyWindowRuns = 2100;
const Bytes kTail = repeated(literal_run(letters(31, 'A')), 2);
const Bytes kTailOutput = repeated(letters(31, 'A'), 2);
// Long enough behind the items under test that the token groups reach them.
const Bytes kGroupTail = repeated(literal_run(letters(31, 'A')), 4);
const Bytes kGroupTailOutput = repeated(letters(31, 'A'), 4);

Bytes copy_of(const Bytes& decoded, uint32_t distance) {
  const size_t from = decoded.size() - distance;
  return Bytes(decoded.begin() + static_cast<std::ptrdiff_t>(from),
               decoded.begin() + static_cast<std::ptrdiff_t>(from + 8));
}

struct ValidCase {
  std::string name;
  Bytes stream;
  Bytes decoded;
};

// The format decoded byte by byte, for streams no table spells out.
Bytes decode_byte_by_byte(const Bytes& stream) {
  Bytes decoded;
  size_t in = 0;
  while (in < stream.size()) {
    const uint32_t first = stream[in];
    if ((first & 7) == 0) {
      const size_t count = first >> 3;
      decoded.insert(decoded.end(), stream.begin() + static_cast<std::ptrdiff_t>(in + 1),
                     stream.begin() + static_cast<std::ptrdiff_t>(in + 1 + count));
      in += 1 + count;
    } else {
      const size_t distance = first | size_t{stream[in + 1]} << 8;
      for (int i = 0; i < 8; ++i) decoded.push_back(decoded[decoded.size() - distance]);
      in += 2;
    }
  }
  return decoded;
}

// Past the window: groups of 0 to 9 matches, each closed by a run of 0 to 31
// literals, full runs among them, with literals that read as tags of 0 and
// as distances below 8 in the slots behind a run. Distances from 9 to
// 65,535, the short ones reading bytes the same group wrote.
Bytes groups_of_every_shape() {
  const uint8_t kTrickyLiterals[] = {0x00, 0x01, 0x07, 0x08, 0xF8, 0x00, 0x00, 0x05};
  const uint32_t kDistances[] = {9, 15, 17, 23, 31, 33, 65535, 40001};
  Bytes stream = full_runs(kWindowRuns);
  const auto append = [&stream](const Bytes& part) { stream.insert(stream.end(), part.begin(), part.end()); };
  uint32_t state = 12345;
  const auto next = [&state](uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  };
  for (uint32_t group = 0; group < 3000; ++group) {
    const uint32_t matches = group < 40 ? group % 10 : next(10);
    for (uint32_t i = 0; i < matches; ++i) append(morsquet_token(kDistances[next(8)]));
    const uint32_t count = group < 40 ? group % 32 : (next(4) == 0 ? 31 : next(32));
    Bytes literals(count);
    for (uint8_t& literal : literals) literal = kTrickyLiterals[next(8)];
    append(literal_run(literals));
  }
  append(kTail);
  return stream;
}

std::vector<ValidCase> valid_cases() {
  const Bytes window = full_runs_output(kWindowRuns);
  const Bytes nearly = full_runs_output(kNearlyWindowRuns);
  // 100 matches 9 back repeat the last 9 bytes and carry the output past
  // the window inside one stretch.
  Bytes crossing = nearly;
  for (int i = 0; i < 100; ++i) {
    const Bytes copied = copy_of(crossing, 9);
    crossing.insert(crossing.end(), copied.begin(), copied.end());
  }
  const Bytes crossing_then_far = join({crossing, copy_of(crossing, 65535)});
  const Bytes chain_then_short = join({full_runs_output(40), letters(30), full_runs_output(2)});
  return {
      {"ChainLeftAtAShortRunAndAToken",
       join({full_runs(40), literal_run(letters(30)), full_runs(2), morsquet_token(33), kTail}),
       join({chain_then_short, copy_of(chain_then_short, 33), kTailOutput})},
      // Careful items take the stream's last 31 bytes after the chain.
      {"ChainUpToTheStreamsEnd", full_runs(kWindowRuns), window},
      {"LargestDistanceOnceTheWindowIsFull", join({full_runs(kWindowRuns), morsquet_token(65535), kTail}),
       join({window, copy_of(window, 65535), kTailOutput})},
      {"SmallestDistanceOnceTheWindowIsFull", join({full_runs(kWindowRuns), morsquet_token(9), kTail}),
       join({window, copy_of(window, 9), kTailOutput})},
      {"OutputCrossesTheWindowMidStretch",
       join({full_runs(kNearlyWindowRuns), repeated(morsquet_token(9), 100), morsquet_token(65535), kTail}),
       join({crossing_then_far, kTailOutput})},
      {"GroupsOfEveryShape", groups_of_every_shape(), decode_byte_by_byte(groups_of_every_shape())},
      // A run of count 0 whose next byte is 0 reads as distance 0, and
      // literals behind a run as distances 1 and 7: none is a match.
      {"ShortDistancesOnlyBehindARun",
       join({full_runs(kWindowRuns), Bytes{0x00, 0x00, 0x18, 'x', 0x01, 0x00, 0x18, 0x07, 0x00, 'y'}, kGroupTail}),
       join({window, Bytes{'x', 0x01, 0x00, 0x07, 0x00, 'y'}, kGroupTailOutput})},
  };
}

class MorsquetWindowFullValid : public testing::TestWithParam<ValidCase> {};

TEST_P(MorsquetWindowFullValid, DecodesByteForByteCheckedAndUnchecked) {
  for (const DecodePath path : runnable_decode_paths()) {
    SCOPED_TRACE(decode_path_name(path));
    const ScopedDecodePath on_path(path);
  const ValidCase& c = GetParam();
  const uint32_t limit = static_cast<uint32_t>(c.decoded.size());
  const DecodeResult checked = decode_guarded(c.stream, limit);
  ASSERT_EQ(checked.length, limit);
  EXPECT_EQ(checked.output, c.decoded);
  const DecodeResult unchecked = decode_unchecked_guarded(c.stream, limit);
  EXPECT_EQ(unchecked.length, limit);
  EXPECT_EQ(unchecked.output, c.decoded);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MorsquetWindowFullValid, testing::ValuesIn(valid_cases()),
                         [](const auto& test_info) { return test_info.param.name; });

struct DamagedCase {
  std::string name;
  Bytes stream;
  uint32_t output_limit = 1u << 20;
};

std::vector<DamagedCase> damaged_cases() {
  return {
      {"DistanceOneOnceTheWindowIsFull", join({full_runs(kWindowRuns), morsquet_token(1), kTail})},
      {"DistanceSevenOnceTheWindowIsFull", join({full_runs(kWindowRuns), morsquet_token(7), kTail})},
      {"DistanceSevenAfterManyValidMatches",
       join({full_runs(kWindowRuns), repeated(morsquet_token(9), 1000), morsquet_token(7), kTail})},
      // Just short of the window the start of the output still bounds a distance.
      {"DistanceOnePastDecodedBytesJustShortOfTheWindow",
       join({full_runs(kNearlyWindowRuns), morsquet_token(65101), kTail})},
      {"DistanceOneAfterCrossingTheWindow",
       join({full_runs(kNearlyWindowRuns), repeated(morsquet_token(9), 100), morsquet_token(1), kTail})},
      {"FullRunCutOffAfterAChain", join({full_runs(100), Bytes{0xF8}, letters(30)})},
      // A group opens at the run behind the chain: the short distance after
      // 0 to 4 matches in the slots behind it, after a run inside a group,
      // and after a full run decoded as a group's run.
      {"DistanceSevenInTheFirstSlot", join({full_runs(kWindowRuns), run_of(1), morsquet_token(7), kGroupTail})},
      {"DistanceOneInTheSecondSlot",
       join({full_runs(kWindowRuns), run_of(1), morsquet_token(9), morsquet_token(1), kGroupTail})},
      {"DistanceSevenInTheThirdSlot",
       join({full_runs(kWindowRuns), run_of(1), repeated(morsquet_token(17), 2), morsquet_token(7), kGroupTail})},
      {"DistanceOneInTheFourthSlot",
       join({full_runs(kWindowRuns), run_of(1), repeated(morsquet_token(9), 3), morsquet_token(1), kGroupTail})},
      {"DistanceSevenAfterAFullGroup",
       join({full_runs(kWindowRuns), run_of(1), repeated(morsquet_token(9), 4), morsquet_token(7), kGroupTail})},
      {"DistanceSevenAfterARunInAGroup",
       join({full_runs(kWindowRuns), run_of(1), morsquet_token(9), run_of(2), morsquet_token(7), kGroupTail})},
      {"DistanceOneAfterAFullRunInAGroup", join({full_runs(kWindowRuns), run_of(1), morsquet_token(9), run_of(31),
                                                 morsquet_token(9), morsquet_token(1), kGroupTail})},
      {"ChainOneByteBeyondTheLimit", join({full_runs(100), kTail}), 100 * 31 + 62 - 1},
      {"ChainFarBeyondTheLimit", join({full_runs(400), kTail}), 100 * 31},
  };
}

class MorsquetWindowFullDamaged : public testing::TestWithParam<DamagedCase> {};

TEST_P(MorsquetWindowFullDamaged, IsReportedWithoutReachingOutsideTheBuffers) {
  for (const DecodePath path : runnable_decode_paths()) {
    SCOPED_TRACE(decode_path_name(path));
    const ScopedDecodePath on_path(path);
    EXPECT_EQ(decode_guarded(GetParam().stream, GetParam().output_limit).length, kDamagedStream);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MorsquetWindowFullDamaged, testing::ValuesIn(damaged_cases()),
                         [](const auto& test_info) { return test_info.param.name; });

}  // namespace
