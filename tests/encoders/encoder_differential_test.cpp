// The product encoders against their literal forms: for every input the two
// must write the same stream, count the same full runs and print the same
// progress lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "morsquet/morsquet.h"
#include "reference/morsquet_compress_literal.h"
#include "tests/encoders/encoder_inputs.h"
#include "tests/encoders/encoder_runs.h"
#include "trevalin/trevalin.h"
#include "reference/trevalin_compress_literal.h"

namespace {

struct Codecs {
  const char* name;
  CompressFunction fast;
  CompressFunction literal;
};

constexpr Codecs kTrevalin = {"Trevalin", trevalin_compress, trevalin_compress_literal};
constexpr Codecs kMorsquet = {"Morsquet", morsquet_compress, morsquet_compress_literal};

struct DifferentialCase {
  std::string name;
  Codecs codecs;
  std::function<Bytes()> input;
};

void PrintTo(const DifferentialCase& c, std::ostream* os) { *os << c.codecs.name << "_" << c.name; }

// Novel bytes around the places where the Morsquet window changes shape: the
// near tier appears after 49,152 and the window fills at 65,535.
Bytes morsquet_boundaries_input() {
  Bytes input = sprinkled_input(200000, 3001, 60, 7);
  for (const size_t at : {49150u, 49152u, 49160u, 65530u, 65535u, 65541u}) input[at] ^= 0x5A;
  // Copies of a novel stretch just inside and just outside the near tier.
  plant_copy(input, 65530, 65530 + 16383, 24);
  plant_copy(input, 65541, 65541 + 16390, 24);
  return input;
}

std::vector<DifferentialCase> differential_cases() {
  std::vector<DifferentialCase> cases;
  for (const bool trevalin : {true, false}) {
    const Codecs codecs = trevalin ? kTrevalin : kMorsquet;
    // The literal forms search the whole window at every position of random
    // data: kept small, but past Morsquet's full window.
    cases.push_back({"Random", codecs, [trevalin] { return random_input(trevalin ? 20000 : 70000, 1); }});
    cases.push_back({"ThreeSymbols", codecs, [] { return few_symbols_input(20000, 3, 12); }});
    cases.push_back({"Text", codecs, [] { return text_input(100000, 2); }});
    cases.push_back({"Binary", codecs, [] { return binary_input(40000, 3); }});
    cases.push_back({"ZerosPastEveryWindow", codecs, [] { return Bytes(2200000, 0); }});
    cases.push_back({"Period13", codecs, [] { return periodic_input(300000, 13, 4); }});
    cases.push_back({"Period4096", codecs, [] { return periodic_input(300000, 4099, 5); }});
    cases.push_back({"Sprinkled", codecs, [] { return sprinkled_input(300000, 1001, 300, 6); }});
    // A period of 8 or 24 puts every earlier copy at a multiple of 8, which
    // Morsquet passes over, and its literal form restarts its search after
    // each: kept small.
    cases.push_back({"Period8", codecs, [] { return periodic_input(1500, 8, 8); }});
    cases.push_back({"Period24Then16", codecs, [] {
                       Bytes input = periodic_input(1500, 24, 9);
                       const Bytes tail = periodic_input(1500, 16, 10);
                       input.insert(input.end(), tail.begin(), tail.end());
                       return input;
                     }});
    // What an index can get wrong: periods that put every copy at one
    // distance (9 always accepted, 16 always passed over by Morsquet),
    // many 16-byte keys behind one 8-byte key, keys that differ in a few
    // bits, and keys leaving the window while copies of them stay.
    cases.push_back({"Period9", codecs, [] { return periodic_input(300000, 9, 13); }});
    cases.push_back({"Period16", codecs, [trevalin] { return periodic_input(trevalin ? 300000 : 3000, 16, 14); }});
    cases.push_back({"SharedPrefix", codecs, [] { return shared_prefix_input(150000, 15); }});
    cases.push_back({"SharedHashBits", codecs, [trevalin] { return shared_hash_bits_input(trevalin ? 40000 : 100000, 16); }});
    // Short inputs: the tail margin and the first searches.
    for (const uint32_t size : {0u, 1u, 9u, 10u, 11u, 17u, 18u, 19u, 40u}) {
      cases.push_back({"Zeros" + std::to_string(size), codecs, [size] { return Bytes(size, 0); }});
    }
  }
  cases.push_back({"WindowBoundaries", kMorsquet, morsquet_boundaries_input});
  // Random bytes keep the literal form searching the whole window at every
  // position: affordable for Morsquet's window only (trevalin_full_window_test
  // slides Trevalin's past copies of its own).
  cases.push_back({"KeysLeavingTheWindow", kMorsquet, [] { return sliding_window_input(200000, 65535, 17); }});
  return cases;
}

class EncoderDifferential : public testing::TestWithParam<DifferentialCase> {};

TEST_P(EncoderDifferential, SameStreamCountsAndProgress) {
  const DifferentialCase& c = GetParam();
  const Bytes input = c.input();
  EXPECT_EQ(run_difference(run_encoder(c.codecs.literal, input), run_encoder(c.codecs.fast, input)), "");
}

INSTANTIATE_TEST_SUITE_P(BothCodecs, EncoderDifferential, testing::ValuesIn(differential_cases()),
                         [](const testing::TestParamInfo<DifferentialCase>& param_info) {
                           return std::string(param_info.param.codecs.name) + "_" + param_info.param.name;
                         });

}  // namespace
