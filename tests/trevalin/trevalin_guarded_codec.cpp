/*
 * Runs an encoder or the limited decoder on guarded buffers sized from the input, the worst-case
 * stream or the output limit. Results are copied into vectors before those buffers leave scope.
 * Encoding also captures what the progress meter printed, while decoding scans the whole output
 * buffer for the last byte that differs from the fill.
 */
#include "tests/trevalin/trevalin_guarded_codec.h"

#include <cstring>

#include "common/buffer_layout.h"
#include "driver/progress_meter.h"
#include "tests/support/codec_workspace.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/memory_console.h"
#include "trevalin/trevalin.h"
#include "trevalin/trevalin_workspace.h"

namespace {

// The scan in decode_guarded relies on guarded_output laying down this same value.
constexpr uint8_t kOutputFill = 0xFF;

}  // namespace

Encoded encode_guarded(const Bytes& input, CompressFunction compress) {
  const uint32_t size = static_cast<uint32_t>(input.size());
  ScopedGuardedBuffer in(guarded_buffer_create(size));
  // An empty vector's data() may be null, which memcpy must not get even for zero bytes.
  if (size > 0) std::memcpy(in.buffer.data, input.data(), size);
  ScopedGuardedBuffer out(guarded_buffer_create(worst_case_stream_bytes(size), kOutputFill));
  MemoryConsole console = memory_console_open();
  ProgressMeter meter(size, console.file);
  const CodecStats stats = compress(in.buffer.data, size, out.buffer.data, shared_codec_workspace(kTrevalinWorkspaceBytes), progress_callback(meter),
                                    WorkspaceContents::kAny);
  Encoded encoded{Bytes(out.buffer.data, out.buffer.data + stats.bytes_written), stats.full_literal_runs, ""};
  encoded.console = memory_console_close(console);
  return encoded;
}

Decoded decode_guarded(const Bytes& stream, uint32_t output_limit, uint8_t slack_fill) {
  ScopedGuardedBuffer input(guarded_input(stream, slack_fill));
  ScopedGuardedBuffer output(guarded_output(output_limit));
  Decoded decoded{trevalin_decompress_limited(input.buffer.data, static_cast<uint32_t>(stream.size()),
                                              output.buffer.data, output_limit),
                  {}, 0};
  if (decoded.result != kDamagedStream) decoded.bytes.assign(output.buffer.data, output.buffer.data + decoded.result);
  // Reading i - 1 keeps the unsigned index from wrapping; if all bytes hold the fill, written_end
  // stays 0.
  for (size_t i = output.buffer.size; i > 0; --i) {
    if (output.buffer.data[i - 1] != kOutputFill) {
      decoded.written_end = i;
      break;
    }
  }
  return decoded;
}
