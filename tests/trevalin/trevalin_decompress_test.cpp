#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/buffer_layout.h"
#include "tests/support/guarded_buffer.h"
#include "tests/trevalin/trevalin_guarded_codec.h"
#include "tests/support/stream_builders.h"
#include "trevalin/trevalin.h"

namespace {

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The unnamed namespace keeps this type apart from the ValidCase in
// trevalin_decode_stretch_test.cpp, which has different fields. Without it the two definitions
// would clash in one program.
struct ValidCase {
  const char* name;
  Bytes stream;
  std::string decoded;
};

TEST(TrevalinDecompress, ValidStreamsDecodeByteForByte) {
  const std::string ten = "abcdefghij";
  // 0x51 is 01010 0 01 in binary: the low two bits give a 1-byte token, the clear bit 2 means 8
  // bytes, and 0x51 >> 3 is distance 10. In 0x06 0x01 the value is 0x0106, so two bytes, 16 bytes
  // of match and distance 32.
  const ValidCase cases[] = {
      {"empty stream", {}, ""},
      {"1-byte token, distance 10, 8 bytes", join({literal_run(ten), {0x51}}), ten + "abcdefgh"},
      {"count-0 header decodes nothing", join({{0x00}, literal_run("ab"), {0x00}}), "ab"},
      {"bit 2 of a header is ignored", {0x0C, 'z'}, "z"},
      {"full run then a run of one",
       join({literal_run(std::string(31, 'q')), literal_run("r")}), std::string(31, 'q') + "r"},
      {"2-byte token 0x06 0x01: distance 32, 16 bytes",
       join({literal_run(std::string(31, 'x')), literal_run("y"), {0x06, 0x01}}),
       std::string(31, 'x') + "y" + std::string(16, 'x')},
      // Distances 8..15 overlap their own output; each 8-byte move must read
      // before it writes to repeat the pattern as a byte-wise copy would.
      {"distance 8, 16 bytes repeats the pattern", join({literal_run("abcdefgh"), trevalin_token(1, 8, 16)}),
       "abcdefghabcdefghabcdefgh"},
      {"distance 9, 16 bytes overlaps its output", join({literal_run("abcdefghi"), trevalin_token(1, 9, 16)}),
       "abcdefghiabcdefghiabcdefg"},
      {"distance equal to the decoded length", join({literal_run("abcdefgh"), trevalin_token(2, 8, 8)}),
       "abcdefghabcdefgh"},
  };
  for (const ValidCase& c : cases) {
    // The longest case decodes to 48 bytes, so a limit of 64 never decides the outcome here.
    const Decoded decoded = decode_guarded(c.stream, 64);
    EXPECT_EQ(decoded.result, c.decoded.size()) << c.name;
    EXPECT_EQ(text_of(decoded.bytes), c.decoded) << c.name;
    // Block moves may write past the decoded end, but by no more than 32 bytes.
    EXPECT_LE(decoded.written_end, c.decoded.size() + 32) << c.name;
  }
}

TEST(TrevalinDecompress, ThreeByteTokenFarBack) {
  // 0x47 0x1F 0x00: k = 3, 16 bytes, distance 1,000.
  Bytes stream;
  std::string expected;
  // Forty runs of 25 bytes make 1,000 decoded bytes, so the token's distance reaches exactly the
  // first one.
  for (int run = 0; run < 40; ++run) {
    std::string chunk(25, static_cast<char>('A' + run % 26));
    // The digit repeats every 10 runs and the letter every 26, so the pair repeats only after 130
    // and all 40 chunks differ. A distance wrong by whole chunks, or by a single byte, therefore
    // copies visibly different data.
    chunk[0] = static_cast<char>('0' + run % 10);
    stream = join({stream, literal_run(chunk)});
    expected += chunk;
  }
  stream = join({stream, {0x47, 0x1F, 0x00}});
  expected += expected.substr(0, 16);
  const Decoded decoded = decode_guarded(stream, 2000);
  ASSERT_EQ(decoded.result, 1016u);
  EXPECT_EQ(text_of(decoded.bytes), expected);
}

TEST(TrevalinDecompress, FullDecompressEntryUsesTheSameLoop) {
  const Bytes stream = join({literal_run("abcdefghij"), {0x51}});
  ScopedGuardedBuffer input(guarded_input(stream));
  // This entry takes no output limit, so the vector must hold the 18 decoded bytes and the surplus
  // of block writes; the slack provides for that surplus.
  Bytes output(kSlackBytes + 64);
  // The real buffer is 1 GiB + 512; a short valid stream touches only its start.
  EXPECT_EQ(trevalin_decompress(input.buffer.data, static_cast<uint32_t>(stream.size()), output.data()), 18u);
  EXPECT_EQ(std::memcmp(output.data(), "abcdefghijabcdefgh", 18), 0);
}

// damaged is the expected verdict for this stream under this output_limit; the same stream can be
// valid under one limit and damaged under another.
struct LimitCase {
  const char* name;
  Bytes stream;
  uint32_t output_limit;
  bool damaged;
};

TEST(TrevalinDecompress, DamagedStreamsAreRejectedWithinTheBuffers) {
  const Bytes ten = literal_run("abcdefghij");
  // The limit cases sit on both sides of the boundary: 10 literals and an 8-byte match need 18, so
  // 18 passes and 17 fails, and a 16-byte match needs 26, so 25 fails. An empty run adds nothing
  // and still fits at a limit of 10.
  const LimitCase cases[] = {
      {"distance one past the decoded length", join({ten, trevalin_token(1, 11, 8)}), 64, true},
      {"distance far before the output start", join({ten, trevalin_token(3, 2097151, 16)}), 64, true},
      {"match before anything was decoded", trevalin_token(2, 8, 8), 64, true},
      {"distance 7", join({ten, trevalin_token(1, 7, 8)}), 64, true},
      {"distance 0", join({ten, trevalin_token(2, 0, 16)}), 64, true},
      {"distance 8 is the smallest allowed", join({ten, trevalin_token(1, 8, 16)}), 64, false},
      {"run count one more than the bytes left", Bytes{0x50, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, 64, true},
      {"run header as the last byte", join({ten, {0x08}}), 64, true},
      {"run count exactly the bytes left", ten, 64, false},
      {"2-byte token missing its second byte", join({ten, {0x52}}), 64, true},
      {"3-byte token missing its last byte", join({ten, {0x53, 0x00}}), 64, true},
      {"output exactly at the limit", join({ten, trevalin_token(1, 10, 8)}), 18, false},
      {"match one byte past the limit", join({ten, trevalin_token(1, 10, 8)}), 17, true},
      {"16-byte match past the limit", join({ten, trevalin_token(1, 10, 16)}), 25, true},
      {"literal run past the limit", ten, 9, true},
      {"empty run at the limit", join({ten, {0x00}}), 10, false},
      {"anything is past a limit of 0", literal_run("a"), 0, true},
  };
  // Zeros behind a cut-short token complete it to a distance that would be
  // valid, so only the end-of-stream check can catch it.
  const uint8_t slack_fills[] = {0x00, 0x5A};
  for (const LimitCase& c : cases) {
    for (uint8_t fill : slack_fills) {
      // With zero fill the cut-off 0x52 reads as 0x0052, a match of 8 at distance 10, which the
      // ten decoded bytes would allow. With 0x5A it reads as 0x5A52, distance 2,890, which the
      // distance check would reject as well.
      const Decoded decoded = decode_guarded(c.stream, c.output_limit, fill);
      EXPECT_EQ(decoded.result == kDamagedStream, c.damaged) << c.name << ", slack 0x" << std::hex << int{fill};
    }
  }
}

TEST(TrevalinDecompress, BlockSurplusStaysWithin32BytesOfTheDecodedEnd) {
  // Two full runs: the last block read ends at input_size + 32 and the last
  // block write at 62 + 1 + 32, inside the slack the guard page sits behind.
  const Bytes stream = join({literal_run(std::string(31, 'a')), literal_run(std::string(31, 'b'))});
  const Decoded decoded = decode_guarded(stream, 62);
  ASSERT_EQ(decoded.result, 62u);
  EXPECT_EQ(text_of(decoded.bytes), std::string(31, 'a') + std::string(31, 'b'));
  // The second run starts at output 31, and a 32-byte block from there ends at 63, one past the
  // decoded 62. The first run's surplus byte is overwritten by the second run, so only the last
  // one remains to be seen.
  EXPECT_EQ(decoded.written_end, 31u + 32u);
}

}  // namespace

namespace {

// No encoder writes a stream of 2 GiB or more, and the checks rely on none
// being decoded: such a size is refused before a byte is read. The stream
// here is 8 empty runs and then a guard page, so a decoder that started
// would walk into the page.
TEST(TrevalinDecompress, StreamOf2GiBOrMoreIsRefusedBeforeAnyRead) {
  ScopedGuardedBuffer stream(guarded_buffer_create(8, 0x00));
  ScopedGuardedBuffer output(guarded_output(64));
  for (const uint32_t size : {0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(trevalin_decompress_limited(stream.buffer.data, size, output.buffer.data, 64), kDamagedStream);
    EXPECT_EQ(trevalin_decompress(stream.buffer.data, size, output.buffer.data), kDamagedStream);
  }
}

// What the driver makes resident: the items' decoded sizes, read from their
// first bytes, for sound streams and for a damaged one's cut-off last item.
TEST(TrevalinDecodedLength, AddsUpTheItemsFirstBytesSay) {
  const std::string ten = "abcdefghij";
  // The two cut-off cases show how this sum differs from decoding, which reports such streams as
  // damaged. 0xF8 announces 31 literals although two follow, and 0x47 has bit 2 set, so it adds 16
  // to the 10 before it without its other two bytes.
  const struct {
    const char* name;
    Bytes stream;
    // One stream byte can stand for 16 decoded bytes, so the sum for a long stream can exceed 32
    // bits.
    uint64_t decoded_length;
  } cases[] = {
      {"empty stream", {}, 0},
      {"run, 1-byte token of 8", join({literal_run(ten), {0x51}}), 18},
      {"16-byte tokens of every size", join({literal_run(ten), trevalin_token(1, 10, 16), trevalin_token(2, 20, 16),
                                             trevalin_token(3, 30, 16)}), 58},
      {"count-0 header and bit 2", {0x00, 0x0C, 'z'}, 1},
      {"run cut off by the end counts whole", {0xF8, 'a', 'b'}, 31},
      {"token cut off by the end counts whole", join({literal_run(ten), {0x47}}), 26},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is passed straight from its vector, with no slack behind it, so the function must
    // not read past the given size.
    EXPECT_EQ(trevalin_decoded_length(c.stream.data(), static_cast<uint32_t>(c.stream.size())), c.decoded_length);
  }
}

}  // namespace
