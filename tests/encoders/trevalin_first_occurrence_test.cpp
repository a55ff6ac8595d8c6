// The first-occurrence Trevalin finder against the literal one at every
// searched position, where its own shortcuts could go wrong: a first
// occurrence that overlaps the needle (for 8 and for 16 bytes), 16 bytes
// answered from the 8-byte table or from the 16-byte one, and the last
// positions of the largest input it is used for.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/encoders/encoder_inputs.h"
#include "tests/encoders/trevalin_match_text.h"
#include "tests/support/codec_workspace.h"
#include "trevalin/trevalin_first_occurrence_finder.h"
#include "reference/trevalin_literal_finder.h"

namespace {

// A finder over a workspace left dirty, so that an unfilled table shows.
TrevalinFirstOccurrenceFinder dirty_start(const Bytes& input) {
  const uint32_t size = static_cast<uint32_t>(input.size());
  uint8_t* const workspace = shared_codec_workspace(trevalin_first_occurrence_used_bytes(size));
  std::memset(workspace, 0xA5, trevalin_first_occurrence_used_bytes(size));
  return trevalin_first_occurrence_start(workspace, size, WorkspaceContents::kAny);
}

// Random bytes with a periodic stretch: inside it the first occurrence of a
// key lies one period back, overlapping the needle while the period is
// shorter than the key.
Bytes with_period(uint32_t period) {
  Bytes input = random_input(400, period);
  for (uint32_t i = 100; i < 200; ++i) input[i] = input[100 + (i - 100) % period];
  return input;
}

// Where only the 8-byte table can answer for 16 bytes, and where only the
// 16-byte one can: X is an 8-byte key, Y and Z two different 8 bytes after
// it. X+Y first (X new), then X+Z (16 bytes new, X not), X+Z again (from the
// 16-byte table), X+Y again (from the 8-byte table: X's first has the 16).
Bytes shared_first8() {
  Bytes input = random_input(600, 77);
  plant_copy(input, 50, 150, 8);   // X+Z at 150
  plant_copy(input, 150, 250, 16);  // X+Z at 250
  plant_copy(input, 50, 350, 16);   // X+Y at 350
  plant_copy(input, 150, 450, 12);  // X and half of Z at 450: 8 bytes only
  return input;
}

struct FirstOccurrenceCase {
  std::string name;
  Bytes input;
};

std::vector<FirstOccurrenceCase> first_occurrence_cases() {
  return {
      {"Overlap8Period3", with_period(3)},
      {"Overlap16Period12", with_period(12)},
      {"Overlap16Period15", with_period(15)},
      {"Period16", with_period(16)},
      {"Zeros", Bytes(3000, 0)},
      {"New8ThenRepeated16", shared_first8()},
      {"SharedPrefix", shared_prefix_input(20000, 5)},
      {"FewSymbols", few_symbols_input(20000, 2, 9)},
      {"Text", text_input(20000, 3)},
      {"Binary", binary_input(20000, 4)},
      {"SharedHashBits", shared_hash_bits_input(20000, 6)},
  };
}

void PrintTo(const FirstOccurrenceCase& c, std::ostream* os) { *os << c.name; }

class TrevalinFirstOccurrence : public testing::TestWithParam<FirstOccurrenceCase> {};

TEST_P(TrevalinFirstOccurrence, AnswersAsTheLiteralFinderAtEveryPositionAndAfterMatches) {
  const Bytes& input = GetParam().input;
  const uint32_t size = static_cast<uint32_t>(input.size());
  ASSERT_GT(size, kTrevalinTailMargin);
  const uint32_t end = size - kTrevalinTailMargin;  // one past the last searched position
  std::vector<TrevalinMatch> expected;
  for (uint32_t p = 0; p < end; ++p) expected.push_back(trevalin_find_match_literal(input.data(), 0, p));

  TrevalinFirstOccurrenceFinder every = dirty_start(input);
  for (uint32_t p = 0; p < end; ++p) {
    ASSERT_EQ(describe(trevalin_find_match_first_occurrence(every, input.data(), p)), describe(expected[p]))
        << "position " << p << ", every position";
  }
  // As the encoder calls it: past a match, the positions it covered are
  // entered unasked.
  TrevalinFirstOccurrenceFinder skipping = dirty_start(input);
  for (uint32_t p = 0; p < end;) {
    const TrevalinMatch found = trevalin_find_match_first_occurrence(skipping, input.data(), p);
    ASSERT_EQ(describe(found), describe(expected[p])) << "position " << p << ", past matches";
    p += found.length != 0 ? found.length : 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, TrevalinFirstOccurrence, testing::ValuesIn(first_occurrence_cases()),
                         [](const testing::TestParamInfo<FirstOccurrenceCase>& param_info) {
                           return param_info.param.name;
                         });

// The largest input it takes: its last searched position is the mid tier's
// start, which the literal finder does not search yet. Copies planted from
// far back meet that position and the ones before it.
TEST(TrevalinFirstOccurrenceLargest, AnswersAsTheLiteralFinderUpToTheLastSearchedPosition) {
  Bytes input = random_input(kTrevalinFullTierOnlyBytes, 11);
  const uint32_t last = kTrevalinFullTierOnlyBytes - kTrevalinTailMargin - 1;
  ASSERT_EQ(last, kTrevalinMidTierStart);
  plant_copy(input, 1000, last, 16);  // a 16-byte first occurrence after an 8-byte one
  plant_copy(input, last, 700, 8);
  plant_copy(input, 5000, last - 12, 8);        // an 8-byte match just before
  plant_copy(input, last - 40, last - 30, 16);  // 16 bytes 10 back: only 8 of them fit
  const uint32_t first = last - 45;
  std::vector<TrevalinMatch> expected;
  for (uint32_t p = first; p <= last; ++p) expected.push_back(trevalin_find_match_literal(input.data(), 0, p));
  EXPECT_EQ(describe(expected.back()), describe({16, 3, last - 1000}));

  TrevalinFirstOccurrenceFinder finder = dirty_start(input);
  for (uint32_t p = 0; p <= last; ++p) {
    const TrevalinMatch found = trevalin_find_match_first_occurrence(finder, input.data(), p);
    if (p >= first) {
      ASSERT_EQ(describe(found), describe(expected[p - first])) << "position " << p;
    }
  }
}

}  // namespace
