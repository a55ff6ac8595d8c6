// The fuzzers trust the models as the formats' own word, so the models are
// held here to the formats' worked examples.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/morsquet_model.h"
#include "fuzz/trevalin_model.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A literal turned into a std::string ends at its first zero byte, so cases that need zeros spell
// them in Bytes{...}.
Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Takes the left operand by value, so a named operand such as x is left unchanged and can be used
// again in the same case.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Ascending values repeat no byte up to a count of 256, so an encoder finds no match in them and
// must write literals.
Bytes distinct(size_t count, uint8_t first) {
  Bytes out;
  for (size_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(first + i));
  return out;
}

// The stream followed by slack, as a model decoder requires.
ModelDecode decode(ModelDecode (*model)(const uint8_t*, uint32_t, uint32_t), const Bytes& stream,
                   uint32_t limit = 1u << 20) {
  // The size passed on leaves the slack out. A run cut short, as in {0x10, 'a'}, therefore reads a
  // zero from the slack and gets flagged, not read past the vector.
  Bytes buffer = stream;
  buffer.resize(stream.size() + 512, 0x00);
  return model(buffer.data(), static_cast<uint32_t>(stream.size()), limit);
}

enum class Verdict { kDecodes, kDamaged, kRunsIntoSlack, kCopiesUndecoded };

// A decoder can set several flags for one stream, for example when a run passes both the stream's
// end and the limit. Damage is tested first because every decoder must report it, while the other
// two leave a choice.
Verdict verdict_of(const ModelDecode& result) {
  if (result.damaged) return Verdict::kDamaged;
  if (result.runs_into_slack) return Verdict::kRunsIntoSlack;
  if (result.copies_undecoded) return Verdict::kCopiesUndecoded;
  return Verdict::kDecodes;
}

struct DecodeCase {
  const char* name;
  Bytes stream;
  Verdict verdict;
  Bytes output;  // checked when the verdict is kDecodes
  uint32_t limit = 1u << 20;
};

void expect_decodes(ModelDecode (*model)(const uint8_t*, uint32_t, uint32_t), const std::vector<DecodeCase>& cases) {
  for (const DecodeCase& c : cases) {
    // Names the row in any failure; the EXPECT macros carry on, so one bad row doesn't hide the
    // rest.
    SCOPED_TRACE(c.name);
    const ModelDecode result = decode(model, c.stream, c.limit);
    EXPECT_EQ(verdict_of(result), c.verdict);
    if (c.verdict == Verdict::kDecodes) {
      EXPECT_EQ(result.output, c.output);
    }
  }
}

// Exactly 1000 bytes, so a match at distance 1000 placed right after them starts at the first
// byte.
const Bytes kText1000 = [] {
  std::string text;
  while (text.size() < 1000) text += "the quick brown fox jumps over the lazy dog; ";
  return bytes(text.substr(0, 1000));
}();

// Writes data as literals only, the count in the header's upper five bits, which is why a run
// stops at 31. 32 bytes become 0xF8 and 31 bytes, then 0x08 and one byte. Empty data gives an
// empty stream, with no header.
Bytes literal_runs(const Bytes& data) {
  Bytes out;
  for (size_t start = 0; start < data.size(); start += 31) {
    const size_t count = std::min<size_t>(31, data.size() - start);
    out.push_back(static_cast<uint8_t>(count << 3));
    out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(start),
               data.begin() + static_cast<ptrdiff_t>(start + count));
  }
  return out;
}

// The token rows keep the distance above the low three bits: 0x51 is 10 * 8 + 1 and copies 8 bytes
// from 10 back, while 0x47, 0x1F read low byte first is 8007, or 1000 * 8 + 7, and copies 16. The
// limit rows sit on either side of the 18 bytes that 10 literals and a match of 8 produce.
TEST(TrevalinModel, DecodesTheFormatsExamples) {
  const Bytes run32 = distinct(32, 0x20);
  expect_decodes(trevalin_model_decode, {
      {"empty", {}, Verdict::kDecodes, {}},
      {"one-byte token", Bytes{0x50} + bytes("abcdefghij") + Bytes{0x51}, Verdict::kDecodes,
       bytes("abcdefghijabcdefgh")},
      {"three-byte token, distance 1000",
       literal_runs(kText1000) + Bytes{0x47, 0x1F, 0x00}, Verdict::kDecodes,
       kText1000 + Bytes(kText1000.begin(), kText1000.begin() + 16)},
      {"two-byte token, distance 32", literal_runs(run32) + Bytes{0x06, 0x01}, Verdict::kDecodes,
       run32 + Bytes(run32.begin(), run32.begin() + 16)},
      {"count 0", {0x00}, Verdict::kDecodes, {}},
      {"header bit 2 ignored", {0x0C, 'x'}, Verdict::kDecodes, bytes("x")},
      {"full run then one", literal_runs(run32), Verdict::kDecodes, run32},
      {"distance past the start", {0x47, 0x1F, 0x00}, Verdict::kDamaged, {}},
      {"distance reaching the start", Bytes{0x50} + bytes("abcdefghij") + Bytes{0x51}, Verdict::kDamaged, {}, 17},
      {"limit exactly met", Bytes{0x50} + bytes("abcdefghij") + Bytes{0x51}, Verdict::kDecodes,
       bytes("abcdefghijabcdefgh"), 18},
      {"run cut short", {0x10, 'a'}, Verdict::kRunsIntoSlack, {}},
      {"token cut short", Bytes{0x50} + bytes("abcdefghij") + Bytes{0x53}, Verdict::kRunsIntoSlack, {}},
      {"distance 0", Bytes{0x50} + bytes("abcdefghij") + Bytes{0x01}, Verdict::kCopiesUndecoded, {}},
  });
}

// A first byte with its low three bits clear is a literal header, so 0x10 opens a run of two, and
// any other first byte is the low half of a two-byte distance. After nine literals, distance 9
// reaches the first byte and 10 goes past it.
TEST(MorsquetModel, DecodesTheFormatsExamples) {
  const Bytes run32 = distinct(32, 0x20);
  expect_decodes(morsquet_model_decode, {
      {"empty", {}, Verdict::kDecodes, {}},
      {"token distance 9", Bytes{0x48} + bytes("ABCDEFGHZ") + Bytes{0x09, 0x00} + Bytes{0x50} + bytes("0123456789"),
       Verdict::kDecodes, bytes("ABCDEFGHZABCDEFGH0123456789")},
      {"0x10 starts a run of two", Bytes{0x10, 0x00, 'q'}, Verdict::kDecodes, Bytes{0x00, 'q'}},
      {"count 0", {0x00}, Verdict::kDecodes, {}},
      {"full run then one", literal_runs(run32), Verdict::kDecodes, run32},
      {"distance past the start", Bytes{0x48} + bytes("ABCDEFGHZ") + Bytes{0x0A, 0x00}, Verdict::kDamaged, {}},
      {"over the limit", Bytes{0x48} + bytes("ABCDEFGHZ") + Bytes{0x09, 0x00}, Verdict::kDamaged, {}, 16},
      {"token cut short", Bytes{0x48} + bytes("ABCDEFGHZ") + Bytes{0x09}, Verdict::kRunsIntoSlack, {}},
      {"distance 1", Bytes{0x48} + bytes("ABCDEFGHZ") + Bytes{0x01, 0x00}, Verdict::kCopiesUndecoded, {}},
  });
}

// full_runs counts runs closed at 31 because another literal followed; the Trevalin test alone
// compares it.
struct EncodeCase {
  const char* name;
  Bytes input;
  Bytes stream;
  uint32_t full_runs;
};

// 62 bytes fill two runs but count one, since nothing follows the second; the 63rd byte closes
// that one too. In the match rows 0x87 is 16 * 8 + 7, a copy of 16 bytes, and 0x4B is 9 * 8 + 3, a
// copy of 8. The repeat in the last row ends the input and stays literal.
TEST(TrevalinModel, EncodesTheFormatsExamples) {
  const Bytes x = distinct(16, 0x40);
  const Bytes further = distinct(18, 0x60);
  const Bytes a_to_h = bytes("ABCDEFGH");
  const std::vector<EncodeCase> cases = {
      {"17 bytes", distinct(17, 0x20), Bytes{0x88} + distinct(17, 0x20), 0},
      {"18 bytes", distinct(18, 0x20), Bytes{0x90} + distinct(18, 0x20), 0},
      {"32 bytes", distinct(32, 0x20), literal_runs(distinct(32, 0x20)), 1},
      {"62 bytes", distinct(62, 0x20), literal_runs(distinct(62, 0x20)), 1},
      {"63 bytes", distinct(63, 0x20), literal_runs(distinct(63, 0x20)), 2},
      {"block twice", x + x + further, Bytes{0x80} + x + Bytes{0x87, 0x00, 0x00} + Bytes{0x90} + further, 0},
      {"distance 9", a_to_h + bytes("Z") + a_to_h + further,
       Bytes{0x48} + a_to_h + bytes("Z") + Bytes{0x4B, 0x00, 0x00} + Bytes{0x90} + further, 0},
      {"repeat in the tail", x + Bytes(x.begin(), x.begin() + 8), literal_runs(x + Bytes(x.begin(), x.begin() + 8)), 0},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ModelEncode result = trevalin_model_encode(c.input.data(), static_cast<uint32_t>(c.input.size()));
    EXPECT_EQ(result.stream, c.stream);
    EXPECT_EQ(result.full_literal_runs, c.full_runs);
  }
}

// Distance 8 would write 0x08 first, which reads back as a literal header, so that repeat stays in
// one run of 26, header 0xD0. In the last row the distance of 12 is usable, but the repeat starts
// at 12 of 20 bytes, and a match needs more than 9 bytes left.
TEST(MorsquetModel, EncodesTheFormatsExamples) {
  const Bytes a_to_h = bytes("ABCDEFGH");
  const Bytes digits = bytes("0123456789");
  const std::vector<EncodeCase> cases = {
      {"10 bytes", distinct(10, 0x20), Bytes{0x50} + distinct(10, 0x20), 0},
      {"repeat at distance 8 passed over", a_to_h + a_to_h + digits, Bytes{0xD0} + a_to_h + a_to_h + digits, 0},
      {"distance 9", a_to_h + bytes("Z") + a_to_h + digits,
       Bytes{0x48} + a_to_h + bytes("Z") + Bytes{0x09, 0x00} + Bytes{0x50} + digits, 0},
      {"repeat in the tail", distinct(12, 0x20) + distinct(8, 0x20), literal_runs(distinct(12, 0x20) + distinct(8, 0x20)), 0},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(morsquet_model_encode(c.input.data(), static_cast<uint32_t>(c.input.size())).stream, c.stream);
  }
}

}  // namespace
