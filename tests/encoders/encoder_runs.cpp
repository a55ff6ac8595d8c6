/*
 * Runs a given compressor on one input and gathers its stream, full-run count and console text
 * into an EncoderRun. A second function compares two such runs field by field and reports the
 * parts that differ as text.
 */
#include "tests/encoders/encoder_runs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/buffer_layout.h"
#include "driver/progress_meter.h"
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_workspace.h"
#include "tests/support/codec_workspace.h"
#include "tests/support/guarded_buffer.h"
#include "trevalin/trevalin.h"
#include "trevalin/trevalin_workspace.h"
#include "tests/support/memory_console.h"

EncoderRun run_encoder(CompressFunction compress, const Bytes& input) {
  const uint32_t size = static_cast<uint32_t>(input.size());
  ScopedGuardedBuffer in(guarded_buffer_create(size));
  // An empty vector's data() may be null, which memcpy does not accept even for zero bytes.
  if (size > 0) std::memcpy(in.buffer.data, input.data(), size);
  ScopedGuardedBuffer out(guarded_buffer_create(worst_case_stream_bytes(size)));
  MemoryConsole console = memory_console_open();
  ProgressMeter meter(size, console.file);
  // The workspace takes the larger of the two codecs' sizes, so compress can be an encoder of
  // either.
  const CodecStats stats = compress(in.buffer.data, size, out.buffer.data,
                                    shared_codec_workspace(std::max(kTrevalinWorkspaceBytes, kMorsquetWorkspaceBytes)), progress_callback(meter),
                                    WorkspaceContents::kAny);
  // Must come before the console is closed below, or the closing line would be missing from the
  // captured text.
  meter.finish();
  // Copies just the bytes written, while the guarded output buffer is still alive.
  return {Bytes(out.buffer.data, out.buffer.data + stats.bytes_written), stats.full_literal_runs,
          memory_console_close(console)};
}

namespace {

template <typename Sequence>
size_t first_difference(const Sequence& a, const Sequence& b) {
  // If one sequence is a prefix of the other, the result is the shorter length: "abc" against
  // "abcd" gives 3.
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

std::string run_difference(const EncoderRun& expected, const EncoderRun& actual) {
  std::string difference;
  if (actual.stream != expected.stream) {
    difference += "stream of " + std::to_string(actual.stream.size()) + " bytes, expected " +
                  std::to_string(expected.stream.size()) + ", first difference at byte " +
                  std::to_string(first_difference(expected.stream, actual.stream)) + "; ";
  }
  if (actual.full_runs != expected.full_runs) {
    difference +=
        "full runs " + std::to_string(actual.full_runs) + ", expected " + std::to_string(expected.full_runs) + "; ";
  }
  if (actual.console != expected.console) {
    difference +=
        "console differs from character " + std::to_string(first_difference(expected.console, actual.console)) + "; ";
  }
  return difference;
}
