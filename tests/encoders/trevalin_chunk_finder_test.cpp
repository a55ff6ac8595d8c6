// The chunk finder against the literal Trevalin encoder on inputs that skew
// its partitions, whole streams compared, with the product's chunk and with
// short chunks that put many chunk edges (and a window of elements before
// each) into the input.
//
// At 300,000 bytes every skewed input gives some partition far more elements
// than a table takes: zeros and the periods hold a handful of 8-byte keys
// with tens of thousands of occurrences each (lists of one key), and the
// shared prefix one 8-byte key followed by thousands of different next 8
// bytes (the 16-byte pass split by them), with other keys in its partition
// (the 8-byte split).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/encoders/encoder_inputs.h"
#include "tests/encoders/encoder_runs.h"
#include "tests/encoders/trevalin_match_text.h"
#include "tests/support/codec_workspace.h"
#include "trevalin/trevalin_chunk_finder.h"
#include "reference/trevalin_compress_literal.h"
#include "trevalin/trevalin_encode_loop.h"
#include "reference/trevalin_literal_finder.h"
#include "trevalin/trevalin_workspace.h"

namespace {

template <uint32_t kChunk, uint32_t kScratch = kTrevalinChunkScratchElements>
CodecStats chunk_compress(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                          uint8_t* workspace, ProgressCallback progress, WorkspaceContents) {
  TrevalinChunkFinder finder = trevalin_chunk_finder_start(workspace, input_size, kChunk, kScratch);
  return trevalin_encode_loop(input_buffer, input_size, output_buffer, progress,
                              [&finder](const uint8_t* input, uint32_t, uint32_t position) {
                                return trevalin_find_match_chunked(finder, input, position);
                              });
}

struct SkewCase {
  std::string name;
  std::function<Bytes()> input;
};

void PrintTo(const SkewCase& c, std::ostream* os) { *os << c.name; }

constexpr uint32_t kSize = 300000;

class TrevalinChunkFinderSkew : public testing::TestWithParam<SkewCase> {};

TEST_P(TrevalinChunkFinderSkew, SameStreamAsTheLiteralEncoder) {
  const Bytes input = GetParam().input();
  const EncoderRun expected = run_encoder(trevalin_compress_literal, input);
  EXPECT_EQ(run_difference(expected, run_encoder(chunk_compress<kTrevalinChunkPositions>, input)), "")
      << "one chunk";
  // Chunk edges at odd places, each chunk with its window of history.
  EXPECT_EQ(run_difference(expected, run_encoder(chunk_compress<40009>, input)), "") << "chunks of 40,009";
  // A scratch of 64 elements: lists whose parts but the largest are more
  // are split in place and their parts sorted back into order.
  EXPECT_EQ(run_difference(expected, run_encoder(chunk_compress<40009, 64>, input)), "") << "split in place";
  // A scratch that takes those parts in a few groups, one pass each.
  EXPECT_EQ(run_difference(expected, run_encoder(chunk_compress<40009, 1000>, input)), "") << "split in groups";
}

// The stream shows only the positions the parse visits; this asks every
// position of the input's start and around the first chunk edges, where
// occurrences overlapping the needle are the newest ones.
TEST_P(TrevalinChunkFinderSkew, AnswersAsTheLiteralFinderAtEveryPosition) {
  const Bytes input = GetParam().input();
  const uint32_t size = static_cast<uint32_t>(input.size());
  constexpr uint32_t kChunk = 40009;
  TrevalinChunkFinder finder =
      trevalin_chunk_finder_start(shared_codec_workspace(kTrevalinWorkspaceBytes), size, kChunk);
  for (uint32_t p = 0; p + kTrevalinTailMargin < size && p < 2 * kChunk + 100; ++p) {
    const TrevalinMatch found = trevalin_find_match_chunked(finder, input.data(), p);
    if (p >= 2000 && (p + 100) % kChunk > 200) continue;
    ASSERT_EQ(describe(found), describe(trevalin_find_match_literal(input.data(), 0, p))) << "position " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TrevalinChunkFinderSkew,
    testing::Values(SkewCase{"Zeros", [] { return Bytes(kSize, 0); }},
                    SkewCase{"Period8", [] { return periodic_input(kSize, 8, 21); }},
                    SkewCase{"Period9", [] { return periodic_input(kSize, 9, 22); }},
                    SkewCase{"Period16", [] { return periodic_input(kSize, 16, 23); }},
                    SkewCase{"SharedPrefix", [] { return shared_prefix_input(kSize, 24); }},
                    SkewCase{"SharedHashBits", [] { return shared_hash_bits_input(100000, 25); }},
                    SkewCase{"Text", [] { return text_input(kSize, 26); }},
                    SkewCase{"Sprinkled", [] { return sprinkled_input(kSize, 1001, 300, 27); }}),
    [](const testing::TestParamInfo<SkewCase>& param_info) { return param_info.param.name; });

}  // namespace
