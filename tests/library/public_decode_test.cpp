#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quelvoran/quelvoran.hpp"
#include "tests/support/guarded_buffer.h"
#include "tests/support/stream_builders.h"

namespace {

using quelvoran::Error;

struct PublicCodec {
  const char* name;
  size_t (*compress)(const void*, size_t, void*, size_t) noexcept;
  size_t (*decompress)(const void*, size_t, void*, size_t) noexcept;
  size_t (*decoded_size)(const void*, size_t) noexcept;
};

const PublicCodec kTrevalin = {"Trevalin", quelvoran::trevalin::compress, quelvoran::trevalin::decompress,
                               quelvoran::trevalin::decoded_size};
const PublicCodec kMorsquet = {"Morsquet", quelvoran::morsquet::compress, quelvoran::morsquet::decompress,
                               quelvoran::morsquet::decoded_size};

// The stream alone, its last byte against the guard page: no slack to lean on.
GuardedBuffer exact_source(const Bytes& stream) {
  GuardedBuffer source = guarded_buffer_create(stream.size());
  if (!stream.empty()) std::memcpy(source.data, stream.data(), stream.size());
  return source;
}

// Decodes into a destination of exactly capacity bytes ending at the guard.
size_t decode_into(const PublicCodec& codec, const Bytes& stream, size_t capacity, Bytes* decoded = nullptr) {
  const ScopedGuardedBuffer source(exact_source(stream));
  ScopedGuardedBuffer destination(guarded_buffer_create(capacity, 0xEE));
  const size_t result = codec.decompress(source.buffer.data, stream.size(), destination.buffer.data, capacity);
  if (decoded != nullptr && !quelvoran::is_error(result)) {
    decoded->assign(destination.buffer.data, destination.buffer.data + result);
  }
  return result;
}

// A stream long enough that most of it goes through the bulk path: text
// with repeats near and far, compressed by the codec itself.
Bytes sample_input(size_t size) {
  Bytes input;
  uint32_t state = 7;
  while (input.size() < size) {
    state = state * 1103515245u + 12345u;
    const std::string word = "w" + std::to_string((state >> 16) % 300) + (state & 0x100 ? " the " : ", and ");
    input.insert(input.end(), word.begin(), word.end());
  }
  input.resize(size);
  return input;
}

Bytes compressed(const PublicCodec& codec, const Bytes& input) {
  Bytes stream(quelvoran::compress_bound(input.size()));
  const size_t size = codec.compress(input.data(), input.size(), stream.data(), stream.size());
  EXPECT_FALSE(quelvoran::is_error(size)) << quelvoran::error_name(size);
  stream.resize(quelvoran::is_error(size) ? 0 : size);
  return stream;
}

struct DecodeCase {
  const char* what;
  const PublicCodec* codec;
  Bytes stream;
  Bytes decoded;
};

std::vector<DecodeCase> worked_examples() {
  const Bytes letters = bytes_of("abcdefghij");
  const Bytes a_to_h = bytes_of("ABCDEFGH");
  const Bytes full = distinct_bytes(0x20, 31);
  return {
      {"empty", &kTrevalin, {}, {}},
      {"empty", &kMorsquet, {}, {}},
      {"1-byte token, distance 10", &kTrevalin, join({literal_run(letters), trevalin_token(1, 10, 8)}),
       join({letters, bytes_of("abcdefgh")})},
      {"2-byte token, 16 bytes at distance 32", &kTrevalin,
       join({literal_run(distinct_bytes(0x20, 31)), literal_run(Bytes{0x7F}), trevalin_token(2, 32, 16)}),
       join({distinct_bytes(0x20, 31), Bytes{0x7F}, distinct_bytes(0x20, 16)})},
      {"empty run then a run with bit 2 set", &kTrevalin, Bytes{0x00, 0x0C, 'x'}, bytes_of("x")},
      {"full run then one", &kTrevalin, join({Bytes{0xF8}, full, Bytes{0x08, '!'}}), join({full, bytes_of("!")})},
      {"token at distance 9", &kMorsquet,
       join({literal_run(join({a_to_h, bytes_of("Z")})), morsquet_token(9), literal_run("0123456789")}),
       join({a_to_h, bytes_of("Z"), a_to_h, bytes_of("0123456789")})},
      {"full run then one", &kMorsquet, join({Bytes{0xF8}, full, Bytes{0x08, '!'}}), join({full, bytes_of("!")})},
      {"0x10 0x00 is a run of 2", &kMorsquet, Bytes{0x10, 'x', 'y'}, bytes_of("xy")},
  };
}

TEST(PublicDecode, WorkedExamplesDecodeIntoExactBuffers) {
  for (const DecodeCase& c : worked_examples()) {
    SCOPED_TRACE(std::string(c.codec->name) + ": " + c.what);
    const ScopedGuardedBuffer source(exact_source(c.stream));
    EXPECT_EQ(c.codec->decoded_size(source.buffer.data, c.stream.size()), c.decoded.size());
    Bytes decoded;
    EXPECT_EQ(decode_into(*c.codec, c.stream, c.decoded.size(), &decoded), c.decoded.size());
    EXPECT_EQ(decoded, c.decoded);
  }
}

// Every capacity below the decoded size, each destination ending at a
// guard page: the too-small error every time, and no byte written past it
// (a stray write would crash). Long streams cross from the exact loop into
// the bulk path and back at every one of these capacities.
TEST(PublicDecode, EveryCapacityBelowTheDecodedSizeIsTooSmall) {
  for (const PublicCodec* codec : {&kTrevalin, &kMorsquet}) {
    SCOPED_TRACE(codec->name);
    const Bytes input = sample_input(3000);
    const Bytes stream = compressed(*codec, input);
    for (size_t capacity = 0; capacity < input.size(); ++capacity) {
      ASSERT_EQ(quelvoran::error_of(decode_into(*codec, stream, capacity)), Error::kDestinationTooSmall)
          << "capacity " << capacity;
    }
    Bytes decoded;
    EXPECT_EQ(decode_into(*codec, stream, input.size(), &decoded), input.size());
    EXPECT_EQ(decoded, input);
    EXPECT_EQ(decode_into(*codec, stream, input.size() + 100, &decoded), input.size());
  }
}

TEST(PublicDecode, LongStreamsDecodeAtTheExactSize) {
  for (const PublicCodec* codec : {&kTrevalin, &kMorsquet}) {
    SCOPED_TRACE(codec->name);
    const Bytes input = sample_input(400000);
    const Bytes stream = compressed(*codec, input);
    Bytes decoded;
    ASSERT_EQ(decode_into(*codec, stream, input.size(), &decoded), input.size());
    EXPECT_EQ(decoded, input);
    EXPECT_EQ(quelvoran::error_of(decode_into(*codec, stream, input.size() - 1)), Error::kDestinationTooSmall);
    EXPECT_EQ(quelvoran::error_of(decode_into(*codec, stream, input.size() / 2)), Error::kDestinationTooSmall);
  }
}

// A run whose header lies just inside the bulk path's reach and whose
// literals end 2 bytes before the stream's: whatever the loop reads ahead
// for the item behind it must stop at the stream's end, with no slack to
// absorb an 8-byte load there. Room to spare in the destination keeps the
// run inside the bulk path rather than the exact loop.
TEST(PublicDecode, ARunEndingNearTheStreamsEndIsReadNoFurther) {
  const Bytes letters = distinct_bytes(0x41, 10);
  const Bytes literals = distinct_bytes(0x20, 30);
  const Bytes stream = join({literal_run(letters), literal_run(literals), literal_run("x")});
  const Bytes expected = join({letters, literals, bytes_of("x")});
  for (const PublicCodec* codec : {&kTrevalin, &kMorsquet}) {
    SCOPED_TRACE(codec->name);
    Bytes decoded;
    ASSERT_EQ(decode_into(*codec, stream, expected.size() + 1000, &decoded), expected.size());
    EXPECT_EQ(decoded, expected);
  }
}

// Damage is reported as damage whatever the capacity, even where the
// destination runs out before the decode reaches it.
TEST(PublicDecode, DamagedStreamsAreDamagedAtEveryCapacity) {
  const Bytes run = literal_run(distinct_bytes(0x20, 20));
  const std::vector<DecodeCase> damaged = {
      {"run cut short", &kTrevalin, join({run, Bytes{0x50, 'a'}}), {}},
      {"2-byte token cut short", &kTrevalin, join({run, Bytes{0x02}}), {}},
      {"3-byte token cut short", &kTrevalin, join({run, Bytes{0x03, 0x00}}), {}},
      {"distance beyond the decoded data", &kTrevalin, join({run, trevalin_token(1, 21, 8)}), {}},
      {"distance 7", &kTrevalin, join({run, trevalin_token(1, 7, 8)}), {}},
      {"distance 0", &kTrevalin, join({run, trevalin_token(3, 0, 16)}), {}},
      {"run cut short", &kMorsquet, join({run, Bytes{0x50, 'a'}}), {}},
      {"token cut short", &kMorsquet, join({run, Bytes{0x09}}), {}},
      {"distance beyond the decoded data", &kMorsquet, join({run, morsquet_token(21)}), {}},
      {"distance 1", &kMorsquet, join({run, morsquet_token(1)}), {}},
      {"distance 7", &kMorsquet, join({run, morsquet_token(7)}), {}},
  };
  for (const DecodeCase& c : damaged) {
    SCOPED_TRACE(std::string(c.codec->name) + ": " + c.what);
    const ScopedGuardedBuffer source(exact_source(c.stream));
    EXPECT_EQ(quelvoran::error_of(c.codec->decoded_size(source.buffer.data, c.stream.size())),
              Error::kDamagedStream);
    for (size_t capacity : {size_t{0}, size_t{5}, size_t{20}, size_t{4096}}) {
      EXPECT_EQ(quelvoran::error_of(decode_into(*c.codec, c.stream, capacity)), Error::kDamagedStream)
          << "capacity " << capacity;
    }
  }
}

// A long sound stream with damage at its very end: the destination runs out
// long before, and the walk over the rest still finds it.
TEST(PublicDecode, DamageFarBeyondTheCapacityIsStillDamage) {
  for (const PublicCodec* codec : {&kTrevalin, &kMorsquet}) {
    SCOPED_TRACE(codec->name);
    const Bytes stream = join({compressed(*codec, sample_input(50000)), Bytes{0xF8}});
    EXPECT_EQ(quelvoran::error_of(decode_into(*codec, stream, 100)), Error::kDamagedStream);
    EXPECT_EQ(quelvoran::error_of(decode_into(*codec, stream, 60000)), Error::kDamagedStream);
  }
}

// 1 GiB is the most any stream decodes to: one 16-byte match per stream
// byte goes past it with 64 MiB of stream, without 1 GiB of memory.
TEST(PublicDecode, DecodingPastOneGibIsDamage) {
  const size_t tokens = quelvoran::kMaxDecodedSize / 16;
  const Bytes fits = join({literal_run(distinct_bytes(0x20, 16)), repeated(trevalin_token(1, 16, 16), tokens - 1)});
  EXPECT_EQ(kTrevalin.decoded_size(fits.data(), fits.size()), quelvoran::kMaxDecodedSize);
  const Bytes beyond = join({fits, trevalin_token(1, 16, 16)});
  EXPECT_EQ(quelvoran::error_of(kTrevalin.decoded_size(beyond.data(), beyond.size())), Error::kDamagedStream);
  Bytes small(4096);
  EXPECT_EQ(quelvoran::error_of(kTrevalin.decompress(beyond.data(), beyond.size(), small.data(), small.size())),
            Error::kDamagedStream);
  EXPECT_EQ(quelvoran::error_of(kTrevalin.decompress(fits.data(), fits.size(), small.data(), small.size())),
            Error::kDestinationTooSmall);
}

TEST(PublicDecode, StreamsOf2GibAreRefusedUnread) {
  const uint8_t byte = 0;
  for (const PublicCodec* codec : {&kTrevalin, &kMorsquet}) {
    EXPECT_EQ(quelvoran::error_of(codec->decoded_size(&byte, quelvoran::kMaxStreamSize + 1)), Error::kSourceTooLarge);
    EXPECT_EQ(quelvoran::error_of(codec->decompress(&byte, quelvoran::kMaxStreamSize + 1, nullptr, 0)),
              Error::kSourceTooLarge);
  }
}

TEST(PublicDecode, BuffersOfSizeZeroMayBeNull) {
  const uint8_t empty_run = 0x00;
  const Bytes one_literal = literal_run("a");
  for (const PublicCodec* codec : {&kTrevalin, &kMorsquet}) {
    SCOPED_TRACE(codec->name);
    EXPECT_EQ(codec->decoded_size(nullptr, 0), 0u);
    EXPECT_EQ(codec->decompress(nullptr, 0, nullptr, 0), 0u);
    EXPECT_EQ(codec->decompress(&empty_run, 1, nullptr, 0), 0u);
    EXPECT_EQ(quelvoran::error_of(codec->decompress(one_literal.data(), one_literal.size(), nullptr, 0)),
              Error::kDestinationTooSmall);
  }
}

TEST(PublicResults, ErrorsAreTheTopValuesAndHaveNames) {
  struct Named {
    Error error;
    const char* name;
  };
  for (const Named& n : {Named{Error::kDamagedStream, "damaged stream"},
                         Named{Error::kDestinationTooSmall, "destination too small"},
                         Named{Error::kSourceTooLarge, "source too large"}, Named{Error::kOutOfMemory, "out of memory"},
                         Named{Error::kWorkspaceTooSmall, "workspace too small"}}) {
    const size_t result = quelvoran::error_result(n.error);
    EXPECT_TRUE(quelvoran::is_error(result));
    EXPECT_EQ(quelvoran::error_of(result), n.error);
    EXPECT_STREQ(quelvoran::error_name(result), n.name);
  }
  EXPECT_EQ(quelvoran::error_result(Error::kDamagedStream), SIZE_MAX);
  // The whole reserved range reads as errors, codes of later versions too,
  // and nothing below it does.
  EXPECT_TRUE(quelvoran::is_error(SIZE_MAX - (QUELVORAN_ERROR_MAX_CODE - 1)));
  EXPECT_EQ(static_cast<int>(quelvoran::error_of(SIZE_MAX - 99)), 100);
  EXPECT_STREQ(quelvoran::error_name(SIZE_MAX - 99), "unknown error");
  EXPECT_FALSE(quelvoran::is_error(SIZE_MAX - QUELVORAN_ERROR_MAX_CODE));
  EXPECT_FALSE(quelvoran::is_error(quelvoran::compress_bound(quelvoran::kMaxCompressInputSize)));
  EXPECT_EQ(quelvoran::error_of(12345), Error::kNone);
  EXPECT_STREQ(quelvoran::error_name(0), "no error");
}

}  // namespace
