/*
 * Holds the public compress calls to the exact bytes that each codec's own encoder produces when
 * driven directly. The tests loop over one table of function pointers, so both codecs face the
 * same checks. Guard pages behind the buffers turn an overrun into a crash, while the comparisons
 * catch a wrong stream or a wrong error. Together the tests cover tight and short destinations, a
 * workspace reused without clearing, the values of the size bound, and lengths that must be
 * refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/buffer_layout.h"
#include "driver/progress_meter.h"
#include "morsquet/morsquet.h"
#include "quelvoran/quelvoran.hpp"
#include "tests/support/guarded_buffer.h"
#include "tests/support/stream_builders.h"
#include "trevalin/trevalin.h"

namespace {

using quelvoran::Error;

// A noexcept pointer type accepts only noexcept functions, so filling compress and workspace_size
// also checks that promise at compile time. compress_in makes no such demand.
struct CompressPair {
  const char* name;
  size_t (*compress)(const void*, size_t, void*, size_t) noexcept;
  size_t (*compress_in)(const void*, size_t, void*, size_t, void*, size_t);
  size_t (*workspace_size)() noexcept;
  const Codec* product;
};

const CompressPair kPairs[] = {
    {"Trevalin", quelvoran::trevalin::compress, quelvoran_trevalin_compress_with_workspace,
     quelvoran::trevalin::workspace_size, &kTrevalinCodec},
    {"Morsquet", quelvoran::morsquet::compress, quelvoran_morsquet_compress_with_workspace,
     quelvoran::morsquet::workspace_size, &kMorsquetCodec},
};

// The line number wraps after 97 lines, about 3.9 KB, so the longer samples repeat whole stretches
// as well as single phrases. The loop may overshoot by part of a line, which the final resize cuts
// off.
Bytes sample_text(size_t size) {
  Bytes text;
  for (uint32_t i = 0; text.size() < size; ++i) {
    const std::string line = "line " + std::to_string(i % 97) + ": the same words again and again\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  text.resize(size);
  return text;
}

// The product encoder in the programs' own layout, as the reference.
Bytes product_stream(const Codec& codec, const Bytes& input) {
  // The slack after the input is zero-filled and is not counted in the length given to the
  // encoder.
  Bytes padded(input.size() + kSlackBytes);
  std::copy(input.begin(), input.end(), padded.begin());
  Bytes stream(compress_output_capacity(static_cast<uint32_t>(input.size())));
  // Sends the meter's output to /dev/null to keep it out of the test log. The file must stay open
  // until compress returns.
  std::FILE* quiet = std::fopen("/dev/null", "w");
  ProgressMeter meter(static_cast<uint32_t>(input.size()), quiet);
  std::vector<uint8_t> workspace(codec.workspace_bytes);
  const CodecStats stats =
      codec.compress(padded.data(), static_cast<uint32_t>(input.size()), stream.data(), workspace.data(), progress_callback(meter),
                     WorkspaceContents::kAny);
  std::fclose(quiet);
  stream.resize(stats.bytes_written);
  return stream;
}

// Input and destination both end at guard pages: the encoder reads no byte
// past the input, and writes none past the capacity.
size_t compress_guarded(const CompressPair& pair, const Bytes& input, size_t capacity, Bytes* stream = nullptr) {
  ScopedGuardedBuffer source(guarded_buffer_create(input.size()));
  // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (!input.empty()) std::memcpy(source.buffer.data, input.data(), input.size());
  ScopedGuardedBuffer destination(guarded_buffer_create(capacity));
  const size_t result = pair.compress(source.buffer.data, input.size(), destination.buffer.data, capacity);
  // An error result is a huge number, not a length, so it must not be used to form the end
  // pointer. The caller's stream is then left as it was.
  if (stream != nullptr && !quelvoran::is_error(result)) {
    stream->assign(destination.buffer.data, destination.buffer.data + result);
  }
  return result;
}

TEST(PublicCompress, WritesTheProgramsStreamAtEveryCapacityThatHoldsIt) {
  for (const CompressPair& pair : kPairs) {
    // 31 literals fill one run and 32 need a second header, so these sizes sit on both sides of
    // that step.
    for (size_t size : {size_t{1}, size_t{31}, size_t{32}, size_t{5000}, size_t{70000}}) {
      SCOPED_TRACE(std::string(pair.name) + ", " + std::to_string(size) + " bytes");
      const Bytes input = sample_text(size);
      const Bytes expected = product_stream(*pair.product, input);
      const size_t bound = quelvoran::compress_bound(size);
      ASSERT_LE(expected.size(), bound);
      for (size_t capacity : {bound, expected.size()}) {
        Bytes stream;
        EXPECT_EQ(compress_guarded(pair, input, capacity, &stream), expected.size()) << "capacity " << capacity;
        EXPECT_EQ(stream, expected);
      }
      // One byte less than the stream must fail. The subtraction cannot wrap, because even one
      // input byte gives a stream of two.
      EXPECT_EQ(quelvoran::error_of(compress_guarded(pair, input, expected.size() - 1)), Error::kDestinationTooSmall);
      EXPECT_EQ(quelvoran::error_of(compress_guarded(pair, input, 0)), Error::kDestinationTooSmall);
    }
  }
}

// One workspace, left full of the previous call's state, serves call after
// call with the stream unchanged, into a destination at the bound or at the
// stream's size.
TEST(PublicCompress, ACallersWorkspaceServesCallAfterCall) {
  for (const CompressPair& pair : kPairs) {
    SCOPED_TRACE(pair.name);
    // The 0xA5 fill means that even the first call starts from a workspace that is not zeroed.
    std::vector<uint8_t> workspace(pair.workspace_size(), 0xA5);
    ASSERT_EQ(pair.workspace_size(), pair.product->workspace_bytes);
    // Long, short, long: state left by the longer input must not leak into the shorter stream, nor
    // the other way round.
    for (size_t size : {size_t{70000}, size_t{5000}, size_t{70000}}) {
      const Bytes input = sample_text(size);
      const Bytes expected = product_stream(*pair.product, input);
      for (size_t capacity : {quelvoran::compress_bound(size), expected.size()}) {
        Bytes stream(capacity);
        ASSERT_EQ(pair.compress_in(input.data(), size, stream.data(), capacity, workspace.data(), workspace.size()),
                  expected.size());
        // At the bound, the buffer may be longer than the stream, so the unused tail is dropped
        // before comparing.
        stream.resize(expected.size());
        EXPECT_EQ(stream, expected);
      }
    }
    // A workspace that is missing or one byte short is refused before any
    // byte of it is touched.
    uint8_t out[8];
    const uint8_t in[1] = {'x'};
    // One literal needs two bytes and out has eight, so only the workspace can be at fault. The
    // null pointer comes with the full size, so the size alone must not be enough to pass.
    EXPECT_EQ(quelvoran::error_of(pair.compress_in(in, 1, out, sizeof out, nullptr, workspace.size())),
              Error::kWorkspaceTooSmall);
    // The guard page lies right where the missing byte would be, so using it would crash.
    ScopedGuardedBuffer short_workspace(guarded_buffer_create(workspace.size() - 1));
    EXPECT_EQ(quelvoran::error_of(pair.compress_in(in, 1, out, sizeof out, short_workspace.buffer.data,
                                                   workspace.size() - 1)),
              Error::kWorkspaceTooSmall);
  }
}

// The bound is the input size plus one header for each started run of 31 literals: 31 + 1 = 32,
// but 32 + 2 = 34.
TEST(PublicCompress, BoundIsTheAllLiteralStream) {
  EXPECT_EQ(quelvoran::compress_bound(0), 0u);
  EXPECT_EQ(quelvoran::compress_bound(1), 2u);
  EXPECT_EQ(quelvoran::compress_bound(31), 32u);
  EXPECT_EQ(quelvoran::compress_bound(32), 34u);
  EXPECT_EQ(quelvoran::compress_bound(quelvoran::kMaxCompressInputSize), worst_case_stream_bytes(kMaxCompressInputBytes));
  // Past the limit the bound itself is an error value, so it has to be tested before it is used as
  // a buffer size.
  EXPECT_EQ(quelvoran::error_of(quelvoran::compress_bound(quelvoran::kMaxCompressInputSize + 1)),
            Error::kSourceTooLarge);
  // Distinct bytes leave nothing to match: the stream is the bound exactly.
  const Bytes no_repeats = distinct_bytes(0, 200);
  // 200 bytes take six full runs and one of 14, so seven headers and 207 bytes in all.
  for (const CompressPair& pair : kPairs) {
    EXPECT_EQ(compress_guarded(pair, no_repeats, quelvoran::compress_bound(200)), quelvoran::compress_bound(200));
  }
}

// The pointer covers a single byte while the length claims more than the limit, so the refusal has
// to come from the length alone. It also takes precedence over the 8-byte destination being too
// small. Null pointers with zero sizes are valid and give an empty stream, not an error.
TEST(PublicCompress, RefusesInputsBeyondTheLimitWithoutReadingThem) {
  const uint8_t byte = 0;
  uint8_t out[8];
  for (const CompressPair& pair : kPairs) {
    EXPECT_EQ(quelvoran::error_of(pair.compress(&byte, quelvoran::kMaxCompressInputSize + 1, out, sizeof out)),
              Error::kSourceTooLarge);
    EXPECT_EQ(pair.compress(nullptr, 0, nullptr, 0), 0u);
  }
}

}  // namespace
