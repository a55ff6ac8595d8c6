/*
 * Runs the codec over guarded buffers and copies what it leaves there into ordinary vectors and
 * strings. Both decode entries share one template and differ in the callable they pass. Both
 * encode entries run two compressors on the same input, compare them, and return one half of the
 * first one's result. A mismatch is recorded as a non-fatal failure, so the caller still gets a
 * result.
 */
#include "tests/morsquet/morsquet_test_codec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/buffer_layout.h"
#include "driver/progress_meter.h"
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_workspace.h"
#include "morsquet/morsquet_decode_traits.h"
#include "reference/decode_unchecked.h"
#include "reference/morsquet_compress_literal.h"
#include "tests/support/codec_workspace.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/memory_console.h"

namespace {

template <typename Decode>
DecodeResult decode_with(const Bytes& stream, uint32_t output_limit, Decode decode) {
  ScopedGuardedBuffer input(guarded_buffer_create(stream.size() + kMorsquetMaxOverReadBytes));
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!stream.empty()) std::memcpy(input.buffer.data, stream.data(), stream.size());
  // Widened before the addition, so a limit near the top of 32 bits cannot wrap to a tiny buffer.
  ScopedGuardedBuffer output(guarded_buffer_create(size_t{output_limit} + kMorsquetMaxOverWriteBytes));
  const uint32_t length = decode(input.buffer.data, static_cast<uint32_t>(stream.size()), output.buffer.data);
  DecodeResult result{length, {}};
  // kDamagedStream is a marker and not a byte count, so it must not be used as a copy length.
  if (length != kDamagedStream) result.output.assign(output.buffer.data, output.buffer.data + length);
  return result;
}

}  // namespace

DecodeResult decode_guarded(const Bytes& stream, uint32_t output_limit) {
  return decode_with(stream, output_limit, [output_limit](const uint8_t* in, uint32_t size, uint8_t* out) {
    return morsquet_decompress_limited(in, size, out, output_limit);
  });
}

DecodeResult decode_unchecked_guarded(const Bytes& stream, uint32_t output_limit) {
  // This decoder is not told the limit, which here only sizes the buffer; output_limit must cover
  // the whole decoded size.
  return decode_with(stream, output_limit, morsquet_decode_unchecked);
}

namespace {

struct Encoded {
  Bytes stream;
  std::string console;
};

Encoded encode_with(CompressFunction compress, const Bytes& input) {
  ScopedGuardedBuffer in(guarded_buffer_create(input.size()));
  if (!input.empty()) std::memcpy(in.buffer.data, input.data(), input.size());
  const uint32_t size = static_cast<uint32_t>(input.size());
  ScopedGuardedBuffer out(guarded_buffer_create(worst_case_stream_bytes(size)));
  MemoryConsole console = memory_console_open();
  ProgressMeter meter(size, console.file);
  const CodecStats stats = compress(in.buffer.data, size, out.buffer.data, shared_codec_workspace(kMorsquetWorkspaceBytes), progress_callback(meter),
                                    WorkspaceContents::kAny);
  // Must come before the console is closed below, since the meter prints to the console's file.
  meter.finish();
  return {Bytes(out.buffer.data, out.buffer.data + stats.bytes_written), memory_console_close(console)};
}

Encoded encode_both(const Bytes& input) {
  Encoded product = encode_with(morsquet_compress, input);
  const Encoded literal = encode_with(morsquet_compress_literal, input);
  if (product.stream != literal.stream) {
    // Stops at the first differing byte, or at the shorter length when one stream is a prefix of
    // the other: 5 and 7 bytes agreeing on the first 5 report offset 5.
    size_t at = 0;
    while (at < product.stream.size() && at < literal.stream.size() && product.stream[at] == literal.stream[at]) ++at;
    ADD_FAILURE() << "morsquet_compress and the literal form differ at stream offset " << at;
  }
  EXPECT_EQ(product.console, literal.console) << "progress lines differ from the literal form's";
  return product;
}

}  // namespace

Bytes encode_guarded(const Bytes& input) { return encode_both(input).stream; }

std::string progress_of(const Bytes& input) { return encode_both(input).console; }
