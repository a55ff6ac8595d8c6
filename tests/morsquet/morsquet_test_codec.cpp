#include "tests/morsquet/morsquet_test_codec.h"

#include <cstring>

#include "driver/buffer_layout.h"
#include "driver/progress_meter.h"
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_decode_loop.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/memory_console.h"

namespace {

template <typename Decode>
DecodeResult decode_with(const Bytes& stream, uint32_t output_limit, Decode decode) {
  ScopedGuardedBuffer input(guarded_buffer_create(stream.size() + kMorsquetMaxOverReadBytes));
  if (!stream.empty()) std::memcpy(input.buffer.data, stream.data(), stream.size());
  ScopedGuardedBuffer output(guarded_buffer_create(size_t{output_limit} + kMorsquetMaxOverWriteBytes));
  const uint32_t length = decode(input.buffer.data, static_cast<uint32_t>(stream.size()), output.buffer.data);
  DecodeResult result{length, {}};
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
  return decode_with(stream, output_limit, morsquet_decode_unchecked);
}

Bytes encode_guarded(const Bytes& input, ProgressMeter& meter) {
  ScopedGuardedBuffer in(guarded_buffer_create(input.size()));
  if (!input.empty()) std::memcpy(in.buffer.data, input.data(), input.size());
  const uint32_t size = static_cast<uint32_t>(input.size());
  ScopedGuardedBuffer out(guarded_buffer_create(worst_case_stream_bytes(size)));
  const CodecStats stats = morsquet_compress(in.buffer.data, size, out.buffer.data, meter);
  return Bytes(out.buffer.data, out.buffer.data + stats.bytes_written);
}

Bytes encode_guarded(const Bytes& input) {
  MemoryConsole console = memory_console_open();
  ProgressMeter meter(static_cast<uint32_t>(input.size()), console.file);
  Bytes stream = encode_guarded(input, meter);
  memory_console_close(console);
  return stream;
}

std::string progress_of(const Bytes& input) {
  MemoryConsole console = memory_console_open();
  ProgressMeter meter(static_cast<uint32_t>(input.size()), console.file);
  encode_guarded(input, meter);
  meter.finish();
  return memory_console_close(console);
}
