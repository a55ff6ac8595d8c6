// Streams long enough that the items under test are decoded inside the
// loop's stretches rather than by its careful edges. A stretch tests only a
// match's distance and relies on its precomputed bounds for the rest, so
// every damage the careful items catch must be caught there too, and the
// benchmark's unchecked loop must decode valid streams identically. Chains
// of full runs leave the stretch's own bounds for the decode's, so their
// entries and exits, at the stream's end and at the limit, are cases here.
// Every case runs on each decode path the processor has.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/buffer_layout.h"
#include "tests/support/decode_paths.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/stream_builders.h"
#include "tests/trevalin/trevalin_guarded_codec.h"
#include "reference/decode_unchecked.h"

namespace {

Bytes letters(uint32_t count, uint8_t first = 'a') {
  Bytes bytes(count);
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

// Ten full runs: 320 stream bytes decoding to 310, so the items behind them
// are decoded in a stretch; two more full runs keep them 32 bytes clear of
// the stream's end.
const Bytes kPrefix = repeated(literal_run(letters(31)), 10);
const Bytes kPrefixOutput = repeated(letters(31), 10);
const Bytes kTail = repeated(literal_run(letters(31, 'A')), 2);
const Bytes kTailOutput = repeated(letters(31, 'A'), 2);

Bytes slice(const Bytes& bytes, size_t from, size_t count) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// A 16-byte match 16 back adds 16 output bytes per stream byte, the fastest
// any stream can approach the output limit.
Bytes run_then_fastest_matches(uint32_t matches) {
  return join({literal_run(letters(31)), repeated(trevalin_token(1, 16, 16), matches), literal_run(letters(31))});
}

// Appends a match to decoded data byte by byte, as a back-reference reads.
void append_match(Bytes& decoded, uint32_t distance, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) decoded.push_back(decoded[decoded.size() - distance]);
}

// A run and 16-byte matches 16 back, decoding to `matches` * 16 + 31 bytes;
// with 131,072 matches that passes the largest distance a token can hold,
// after which the stretches test only that a distance is at least 8.
struct LongPrefix {
  Bytes stream;
  Bytes decoded;
};

LongPrefix fastest_prefix(uint32_t matches) {
  LongPrefix prefix{join({literal_run(letters(31)), repeated(trevalin_token(1, 16, 16), matches)}), letters(31)};
  for (uint32_t i = 0; i < matches; ++i) append_match(prefix.decoded, 16, 16);
  return prefix;
}

constexpr uint32_t kPastLargestDistance = 131072;  // 2,097,183 bytes decoded
constexpr uint32_t kShortOfLargestDistance = 131060;  // 2,096,991 bytes decoded

uint32_t decode_unchecked_guarded(const Bytes& stream, uint32_t output_limit, Bytes& output) {
  ScopedGuardedBuffer input(guarded_input(stream));
  ScopedGuardedBuffer decoded(guarded_output(output_limit));
  const uint32_t length = trevalin_decode_unchecked(input.buffer.data, static_cast<uint32_t>(stream.size()),
                                                    decoded.buffer.data, output_limit);
  output.assign(decoded.buffer.data, decoded.buffer.data + length);
  return length;
}

struct ValidCase {
  std::string name;
  Bytes stream;
  Bytes decoded;  // empty: only the length (the output limit) is checked
  uint32_t output_limit;
};

// prefix_matches fastest matches, then more 16-byte matches 16 back, then
// the match under test and the tail.
ValidCase past_largest_distance_case(const char* name, uint32_t prefix_matches, uint32_t more_matches,
                                     const Bytes& token, uint32_t distance, uint32_t length) {
  LongPrefix prefix = fastest_prefix(prefix_matches + more_matches);
  append_match(prefix.decoded, distance, length);
  const uint32_t limit = static_cast<uint32_t>(prefix.decoded.size() + kTailOutput.size());
  return {name, join({prefix.stream, token, kTail}), join({prefix.decoded, kTailOutput}), limit};
}

// A stream item and what it appends to the decoded data, for cases whose
// output is easiest written item by item.
struct Item {
  Bytes literals;  // a run's literals; empty for a match
  uint32_t token_bytes = 0;
  uint32_t distance = 0;
  uint32_t length = 0;
};

Item run_of(Bytes literals) { return {std::move(literals)}; }
Item match_of(uint32_t token_bytes, uint32_t distance, uint32_t length) { return {{}, token_bytes, distance, length}; }

// Appends the items to a stream and to its decoded data.
void append_items(Bytes& stream, Bytes& decoded, const std::vector<Item>& items) {
  for (const Item& item : items) {
    const Bytes part =
        item.token_bytes == 0 ? literal_run(item.literals) : trevalin_token(item.token_bytes, item.distance, item.length);
    stream.insert(stream.end(), part.begin(), part.end());
    if (item.token_bytes == 0) {
      decoded.insert(decoded.end(), item.literals.begin(), item.literals.end());
    } else {
      append_match(decoded, item.distance, item.length);
    }
  }
}

// The AVX2 path's stretches go in steps of an optional run, a match and an
// optional second match: runs and matches in every order they can meet a
// step in, near distances that read the step's own writes among them.
std::vector<Item> step_shapes(uint32_t far) {
  return {run_of(letters(3, 'k')),   match_of(3, far, 8),   match_of(3, 9, 16),  match_of(3, 200, 16),
          run_of(letters(5, 'p')),   run_of(letters(2, 'u')), match_of(3, 8, 8),  match_of(1, 20, 8),
          match_of(2, 300, 16),      match_of(3, 50, 8),    run_of(letters(1, 'x')), match_of(3, 15, 16),
          run_of(letters(30, 'A')),  match_of(3, 31, 8),    match_of(2, 9, 16),  run_of(letters(4, 'e')),
          match_of(1, 8, 16),        match_of(1, 10, 8),    match_of(3, far, 16)};
}

ValidCase steps_case(const char* name, Bytes stream, Bytes decoded, const std::vector<Item>& items) {
  append_items(stream, decoded, items);
  stream.insert(stream.end(), kTail.begin(), kTail.end());
  decoded.insert(decoded.end(), kTailOutput.begin(), kTailOutput.end());
  const uint32_t limit = static_cast<uint32_t>(decoded.size());
  return {name, std::move(stream), std::move(decoded), limit};
}

// runs full runs of letters, and their output.
Bytes full_runs(uint32_t runs) { return repeated(literal_run(letters(31)), runs); }
Bytes full_runs_output(uint32_t runs) { return repeated(letters(31), runs); }

std::vector<ValidCase> valid_cases() {
  const Bytes last8 = slice(kPrefixOutput, 302, 8);
  const Bytes fastest = run_then_fastest_matches(500);
  const Bytes chain_output = join({kPrefixOutput, full_runs_output(40)});
  // A full run whose header has bit 2 set: still 31 literals, but not a
  // header the chain goes on through.
  const Bytes odd_full_run = join({Bytes{0xFC}, letters(31, 'A')});
  return {
      {"ChainOfFullRunsThenAMatchIntoIt", join({kPrefix, full_runs(40), trevalin_token(2, 100, 16), kTail}),
       join({chain_output, slice(chain_output, chain_output.size() - 100, 16), kTailOutput}), 5000},
      {"ChainLeftAtAFullRunWithBitTwo", join({kPrefix, full_runs(3), odd_full_run, full_runs(3), kTail}),
       join({kPrefixOutput, full_runs_output(3), letters(31, 'A'), full_runs_output(3), kTailOutput}), 5000},
      {"ChainLeftAtAShortRunAndAToken",
       join({kPrefix, full_runs(5), literal_run(letters(30)), full_runs(2), trevalin_token(1, 31, 8), kTail}),
       join({kPrefixOutput, full_runs_output(5), letters(30), full_runs_output(2), slice(letters(31), 0, 8),
             kTailOutput}),
       5000},
      // The chain reaches the stream's last 32 bytes, which careful items take.
      {"ChainUpToTheStreamsEnd", join({kPrefix, full_runs(60)}), join({kPrefixOutput, full_runs_output(60)}), 5000},
      // The output limit is exactly the decoded length, so the chain stops
      // 32 bytes short of it, and the limit's careful items finish.
      {"ChainUpToTheLimit", join({kPrefix, full_runs(60), kTail}),
       join({kPrefixOutput, full_runs_output(60), kTailOutput}), 310 + 60 * 31 + 62},
      {"DistanceEqualsDecodedBytes", join({kPrefix, trevalin_token(3, 310, 16), kTail}),
       join({kPrefixOutput, slice(kPrefixOutput, 0, 16), kTailOutput}), 1000},
      // Distance 8 with 16 bytes reads what its first move has just written.
      {"DistanceEightRepeatsThePattern", join({kPrefix, trevalin_token(1, 8, 16), kTail}),
       join({kPrefixOutput, last8, last8, kTailOutput}), 1000},
      {"EveryTokenSize",
       join({kPrefix, trevalin_token(1, 31, 8), trevalin_token(2, 300, 16), trevalin_token(3, 334, 8), kTail}),
       join({kPrefixOutput, slice(kPrefixOutput, 279, 8), slice(kPrefixOutput, 18, 16), slice(kPrefixOutput, 0, 8),
             kTailOutput}),
       1000},
      {"FastestMatchesRightUpToTheLimit", fastest, {}, 31 + 500 * 16 + 31},
      past_largest_distance_case("LargestDistanceOncePastIt", kPastLargestDistance, 0, trevalin_token(3, 2097151, 8),
                                 2097151, 8),
      past_largest_distance_case("SmallestDistanceOncePastIt", kPastLargestDistance, 0, trevalin_token(1, 8, 16), 8,
                                 16),
      // 20 more matches carry the output past the largest distance inside one stretch.
      past_largest_distance_case("OutputPassesTheLargestDistanceMidStretch", kShortOfLargestDistance, 20,
                                 trevalin_token(3, 2097151, 16), 2097151, 16),
      steps_case("StepsOfEveryShape", kPrefix, kPrefixOutput, step_shapes(310)),
      // The first match of the step reaches the start, and the second, 8
      // bytes later, too.
      steps_case("BothMatchesOfAStepReachTheStart", kPrefix, kPrefixOutput,
                 {run_of(letters(3)), match_of(3, 313, 8), match_of(3, 321, 16)}),
      steps_case("StepsOfEveryShapeOncePastTheLargestDistance", fastest_prefix(kPastLargestDistance).stream,
                 fastest_prefix(kPastLargestDistance).decoded, step_shapes(2097151)),
  };
}

class TrevalinStretchValid : public testing::TestWithParam<ValidCase> {};

TEST_P(TrevalinStretchValid, DecodesByteForByteCheckedAndUnchecked) {
  for (const DecodePath path : runnable_decode_paths()) {
    SCOPED_TRACE(decode_path_name(path));
    const ScopedDecodePath on_path(path);
  const ValidCase& c = GetParam();
  const Decoded checked = decode_guarded(c.stream, c.output_limit);
  ASSERT_NE(checked.result, kDamagedStream);
  if (!c.decoded.empty()) {
    EXPECT_EQ(checked.bytes, c.decoded);
  } else {
    EXPECT_EQ(checked.result, c.output_limit);
  }
  EXPECT_LE(checked.written_end, size_t{checked.result} + 32);
  Bytes unchecked;
  EXPECT_EQ(decode_unchecked_guarded(c.stream, c.output_limit, unchecked), checked.result);
  EXPECT_EQ(unchecked, checked.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TrevalinStretchValid, testing::ValuesIn(valid_cases()),
                         [](const auto& test_info) { return test_info.param.name; });

struct DamagedCase {
  std::string name;
  Bytes stream;
  uint32_t output_limit;
};

std::vector<DamagedCase> damaged_cases() {
  return {
      {"DistanceSeven", join({kPrefix, trevalin_token(1, 7, 8), kTail}), 1000},
      {"DistanceZero", join({kPrefix, trevalin_token(2, 0, 16), kTail}), 1000},
      // Below 2 MiB a stretch cuts 3-byte tokens on a path of their own.
      {"DistanceSevenInAThreeByteToken", join({kPrefix, trevalin_token(3, 7, 16), kTail}), 1000},
      {"DistanceOnePastDecodedBytes", join({kPrefix, trevalin_token(3, 311, 8), kTail}), 1000},
      {"LargestDistanceFarBeforeTheStart", join({kPrefix, trevalin_token(3, 2097151, 16), kTail}), 1000},
      {"DamageAfterManyValidMatches",
       join({kPrefix, repeated(trevalin_token(2, 100, 16), 50), trevalin_token(1, 3, 8), kTail}), 2000},
      {"FastestMatchesOneByteBeyondTheLimit", run_then_fastest_matches(500), 31 + 500 * 16 + 31 - 1},
      // Far more stream than the limit allows: a stretch sized for a slower
      // growth would overrun the slack before its end.
      {"FastestMatchesFarBeyondTheLimit", join({run_then_fastest_matches(5000), kTail}), 31 + 2500 * 16},
      {"RunOneByteBeyondTheLimit", join({kPrefix, kTail}), 310 + 62 - 1},
      {"RunCutOffAfterAStretch", join({kPrefix, Bytes{0xF8}, letters(5)}), 1000},
      {"FullRunCutOffAfterAChain", join({kPrefix, full_runs(60), Bytes{0xF8}, letters(30)}), 5000},
      {"ChainOneByteBeyondTheLimit", join({kPrefix, full_runs(60), kTail}), 310 + 60 * 31 + 62 - 1},
      {"ChainFarBeyondTheLimit", join({kPrefix, full_runs(200), kTail}), 310 + 60 * 31},
      {"DistanceSevenRightAfterAChain", join({kPrefix, full_runs(40), trevalin_token(1, 7, 8), kTail}), 5000},
      {"TokenCutOffAfterAStretch", join({kPrefix, Bytes{0x53, 0x00}}), 1000},
      {"DistanceSevenOncePastTheLargestDistance",
       join({fastest_prefix(kPastLargestDistance).stream, trevalin_token(1, 7, 8), kTail}), 4u << 20},
      {"DistanceZeroOncePastTheLargestDistance",
       join({fastest_prefix(kPastLargestDistance).stream, trevalin_token(2, 0, 16), kTail}), 4u << 20},
      // Just short of the largest distance the output's start still bounds one.
      {"DistanceOnePastDecodedBytesJustShortOfTheLargest",
       join({fastest_prefix(kShortOfLargestDistance).stream, trevalin_token(3, 2096992, 8), kTail}), 4u << 20},
      {"DistanceSevenAsTheSecondMatchOfAStep",
       join({kPrefix, literal_run(letters(3)), trevalin_token(3, 100, 8), trevalin_token(3, 7, 8), kTail}), 1000},
      // 313 bytes decoded before the first match, 321 before the second.
      {"SecondMatchOfAStepOnePastDecodedBytes",
       join({kPrefix, literal_run(letters(3)), trevalin_token(3, 313, 8), trevalin_token(3, 322, 8), kTail}), 1000},
      {"DistanceZeroAsTheFirstMatchOfAStepWithNoRun",
       join({kPrefix, literal_run(letters(3)), trevalin_token(3, 100, 8), trevalin_token(3, 100, 8),
             trevalin_token(3, 0, 8), kTail}),
       1000},
      {"DistanceSevenAsTheSecondMatchOncePastTheLargestDistance",
       join({fastest_prefix(kPastLargestDistance).stream, literal_run(letters(3)), trevalin_token(2, 100, 8),
             trevalin_token(1, 7, 8), kTail}),
       4u << 20},
      {"DistanceSevenAfterPassingTheLargestDistance",
       join({fastest_prefix(kShortOfLargestDistance + 20).stream, trevalin_token(1, 7, 8), kTail}), 4u << 20},
  };
}

class TrevalinStretchDamaged : public testing::TestWithParam<DamagedCase> {};

TEST_P(TrevalinStretchDamaged, IsReportedWithoutReachingOutsideTheBuffers) {
  const DamagedCase& c = GetParam();
  for (const DecodePath path : runnable_decode_paths()) {
    SCOPED_TRACE(decode_path_name(path));
    const ScopedDecodePath on_path(path);
    // Both slack contents: zeros could complete a cut-off token into a valid one.
    EXPECT_EQ(decode_guarded(c.stream, c.output_limit, 0x00).result, kDamagedStream);
    EXPECT_EQ(decode_guarded(c.stream, c.output_limit, 0x5A).result, kDamagedStream);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TrevalinStretchDamaged, testing::ValuesIn(damaged_cases()),
                         [](const auto& test_info) { return test_info.param.name; });

}  // namespace
