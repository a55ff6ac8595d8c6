#include "fuzz/fuzz_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decode/decode_path.h"
#include "common/buffer_layout.h"
#include "driver/progress_meter.h"
#include "fuzz/fuzz_failure.h"
#include "fuzz/guarded_area.h"

namespace {

// Small enough that every execution stays cheap, large enough that no
// stream of the inputs libFuzzer makes is cut short by it; the output area,
// limit plus slack, is then exactly 1 MiB and starts at its leading guard.
constexpr uint32_t kOutputLimit = (1u << 20) - kSlackBytes;
// Beyond the farthest a Trevalin match reaches back (2,097,151 bytes), so a
// read before the first output byte lands in the leading guard.
constexpr size_t kLeadingGuardBytes = 4u << 20;
constexpr size_t kMaxStreamBytes = 4u << 20;
// Room for a long round trip's input: past 2,097,151 bytes every Trevalin
// tier has its full span.
constexpr size_t kMaxRoundTripInput = 3u << 20;

// Offset of the first byte where a and b differ, or size when they agree.
size_t first_difference(const uint8_t* a, const uint8_t* b, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) return i;
  }
  return size;
}

GuardedArea& stream_area() {
  static GuardedArea area = guarded_area_create(kMaxStreamBytes + kSlackBytes, 0);
  return area;
}

GuardedArea& output_area() {
  static GuardedArea area = guarded_area_create(size_t{kOutputLimit} + kSlackBytes, kLeadingGuardBytes);
  return area;
}

GuardedArea& round_trip_input_area() {
  static GuardedArea area = guarded_area_create(kMaxRoundTripInput + kSlackBytes, 0);
  return area;
}

GuardedArea& round_trip_stream_area() {
  static GuardedArea area = guarded_area_create(worst_case_stream_bytes(kMaxRoundTripInput) + kSlackBytes, 0);
  return area;
}

GuardedArea& round_trip_output_area() {
  static GuardedArea area = guarded_area_create(kMaxRoundTripInput + kSlackBytes, 0);
  return area;
}

std::FILE* discarding_console() {
  static std::FILE* console = std::fopen("/dev/null", "w");
  if (console == nullptr) {
    std::perror("/dev/null");
    std::abort();
  }
  return console;
}

// The driver leaves the slack as the allocator gave it. Here it repeats the
// stream's own bytes, so the fuzzer steers what an item cut short at the end
// reads there, and two decodes of one input see the same slack.
uint8_t* place_with_slack(GuardedArea& area, const uint8_t* data, size_t size) {
  uint8_t* buffer = guarded_area_place(area, size + kSlackBytes);
  if (size > 0) std::memcpy(buffer, data, size);
  for (size_t i = 0; i < kSlackBytes; ++i) buffer[size + i] = size > 0 ? data[i % size] : 0;
  return buffer;
}

void expect_output(const FuzzedCodec& codec, const char* which, const uint8_t* decoded,
                   const std::vector<uint8_t>& expected) {
  const size_t at = first_difference(decoded, expected.data(), expected.size());
  if (at != expected.size()) {
    fail(codec.name, "%s: decoded byte %zu is 0x%02x, the format gives 0x%02x", which, at, decoded[at],
         expected[at]);
  }
}

void round_trip(const FuzzedCodec& codec, const uint8_t* data, size_t size) {
  const uint32_t input_size = static_cast<uint32_t>(size);
  // The encoder reads only the input; AddressSanitizer flags a look into
  // the slack even though the driver would have it there.
  uint8_t* input = place_with_slack(round_trip_input_area(), data, size);
  mark_unreadable(input + size, kSlackBytes);

  // The encoder writes only the stream, so its buffer here is the worst case
  // and no more, ending at the guard; the bytes it must leave alone are
  // filled so that a stray write shows.
  constexpr uint8_t kUntouched = 0xA7;
  const size_t worst_case = worst_case_stream_bytes(input_size);
  uint8_t* stream = guarded_area_place(round_trip_stream_area(), worst_case);
  std::memset(stream, kUntouched, worst_case);

  // One workspace per codec for the whole process, as in a long driver run;
  // what an earlier input left in it must not change the stream.
  static std::vector<uint8_t> workspace;
  if (workspace.size() < codec.workspace_bytes) workspace.resize(codec.workspace_bytes);
  ProgressMeter meter(input_size, discarding_console());
  const CodecStats stats = codec.compress(input, input_size, stream, workspace.data(), progress_callback(meter), WorkspaceContents::kAny);
  if (stats.bytes_written > worst_case) {
    fail(codec.name, "%u input bytes gave a stream of %u bytes, over the worst case %zu", input_size,
         stats.bytes_written, worst_case);
  }
  for (size_t i = stats.bytes_written; i < worst_case; ++i) {
    if (stream[i] != kUntouched) {
      fail(codec.name, "the encoder wrote byte %zu beyond its stream of %u bytes", i, stats.bytes_written);
    }
  }

  const uint32_t stream_size = stats.bytes_written;
  const uint8_t* stream_with_slack = place_with_slack(stream_area(), stream, stream_size);
  uint8_t* output = guarded_area_place(round_trip_output_area(), size + kSlackBytes);
  const uint32_t decoded = codec.decompress_limited(stream_with_slack, stream_size, output, input_size);
  if (decoded != input_size) {
    fail(codec.name, "%u input bytes encoded to %u stream bytes that decode to %u", input_size, stream_size,
         decoded);
  }
  const size_t mismatch = first_difference(output, data, size);
  if (mismatch != size) {
    fail(codec.name, "round trip of %u bytes differs first at byte %zu", input_size, mismatch);
  }

  // For every input there is exactly one correct stream.
  const ModelEncode model = codec.model_encode(data, input_size);
  const size_t common = stream_size < model.stream.size() ? stream_size : model.stream.size();
  const size_t at = first_difference(stream, model.stream.data(), common);
  if (at != common || stream_size != model.stream.size()) {
    fail(codec.name, "for %u input bytes the stream has %u bytes and differs first at byte %zu from the "
         "correct stream of %zu bytes", input_size, stream_size, at, model.stream.size());
  }
  if (codec.counts_full_runs && stats.full_literal_runs != model.full_literal_runs) {
    fail(codec.name, "full literal runs counted %u, the stream has %u", stats.full_literal_runs,
         model.full_literal_runs);
  }
}

}  // namespace

namespace {

void check_decode_on_active_path(const FuzzedCodec& codec, const uint8_t* data, size_t size) {
  const uint32_t stream_size = static_cast<uint32_t>(size);
  const uint8_t* stream = place_with_slack(stream_area(), data, size);
  const ModelDecode model = codec.model_decode(stream, stream_size, kOutputLimit);

  uint8_t* output = guarded_area_place(output_area(), size_t{kOutputLimit} + kSlackBytes);
  const uint32_t decoded = codec.decompress_limited(stream, stream_size, output, kOutputLimit);

  if (model.damaged) {
    if (decoded != kDamagedStream) {
      fail(codec.name, "a damaged stream of %u bytes decoded to %u bytes", stream_size, decoded);
    }
    return;
  }
  if (decoded == kDamagedStream) {
    if (model.runs_into_slack || model.copies_undecoded) return;
    fail(codec.name, "a sound stream of %u bytes (%zu decoded) was reported damaged", stream_size,
         model.output.size());
  }
  if (decoded != model.output.size()) {
    fail(codec.name, "a stream of %u bytes decoded to %u bytes, the format gives %zu", stream_size, decoded,
         model.output.size());
  }
  // Bytes copied from beyond the decoded end are the decoder's own leftovers.
  const bool bytes_defined = !model.copies_undecoded;
  if (bytes_defined) expect_output(codec, "limit 1 MiB", output, model.output);

  // The limit is the decoder's only defence against a stream that grows
  // without bound, so hold it to the exact boundary, with the output area's
  // end against the guard page each time.
  output = guarded_area_place(output_area(), size_t{decoded} + kSlackBytes);
  const uint32_t at_limit = codec.decompress_limited(stream, stream_size, output, decoded);
  if (at_limit != decoded) {
    fail(codec.name, "with the limit at the decoded length %u the result is %u", decoded, at_limit);
  }
  if (bytes_defined) expect_output(codec, "limit at the decoded length", output, model.output);
  if (decoded > 0) {
    output = guarded_area_place(output_area(), size_t{decoded} - 1 + kSlackBytes);
    const uint32_t over_limit = codec.decompress_limited(stream, stream_size, output, decoded - 1);
    if (over_limit != kDamagedStream) {
      fail(codec.name, "with the limit one byte below the decoded length %u the result is %u", decoded,
           over_limit);
    }
  }
}

}  // namespace

// Every decode path the processor runs gets the same bytes and must give
// the same verdict; the portable path always runs, so a machine with AVX2
// still checks what one without it would do.
void check_decode(const FuzzedCodec& codec, const uint8_t* data, size_t size) {
  if (size > kMaxStreamBytes) return;
  const DecodePath chosen = active_decode_path();
  static bool told = false;
  for (const DecodePath path : kEveryDecodePath) {
    if (!use_decode_path(path)) {
      if (!told) std::fprintf(stderr, "note: the %s decode path does not run on this processor; not fuzzed\n",
                              decode_path_name(path));
      continue;
    }
    // A failure names the path it happened on.
    char name[64];
    std::snprintf(name, sizeof name, "%s, %s path", codec.name, decode_path_name(path));
    FuzzedCodec on_path = codec;
    on_path.name = name;
    check_decode_on_active_path(on_path, data, size);
  }
  told = true;
  use_decode_path(chosen);
}

void check_round_trip(const FuzzedCodec& codec, const uint8_t* data, size_t size, size_t max_input_size) {
  if (size > max_input_size || size > kMaxRoundTripInput) return;
  round_trip(codec, data, size);
}

void check_long_round_trip(const FuzzedCodec& codec, const uint8_t* data, size_t size, size_t max_length) {
  constexpr size_t kHeaderBytes = 4;
  constexpr size_t kEditBytes = 4;
  if (size < kHeaderBytes || max_length > kMaxRoundTripInput) return;
  const size_t length = (size_t{data[0]} | size_t{data[1]} << 8 | size_t{data[2]} << 16) % (max_length + 1);
  const size_t edit_count = std::min<size_t>(data[3] & 7u, (size - kHeaderBytes) / kEditBytes);
  const uint8_t* const edits = data + kHeaderBytes;
  const uint8_t* const tile = edits + edit_count * kEditBytes;
  const size_t tile_size = static_cast<size_t>(data + size - tile);

  static std::vector<uint8_t> input;
  input.assign(length, 0);
  if (tile_size > 0) {
    for (size_t i = 0; i < length; ++i) input[i] = tile[i % tile_size];
  }
  for (size_t e = 0; e < edit_count && length > 0; ++e) {
    const uint8_t* edit = edits + e * kEditBytes;
    input[(size_t{edit[0]} | size_t{edit[1]} << 8 | size_t{edit[2]} << 16) % length] ^=
        static_cast<uint8_t>(edit[3] | 1u);
  }
  round_trip(codec, input.data(), input.size());
}
