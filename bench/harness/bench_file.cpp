/*
 * Measures one input file against a list of engines and gives back one row per engine, in list
 * order. For each row a stream is taken from the cache or encoded in a child process, decoded once
 * and compared with the input, and only then timed, with a plain memcpy of the same bytes timed
 * beside it. The row carries the state from step to step: obtaining the stream may shrink its
 * input size to a prefix, and the later steps use that size. A row that ends early keeps a note
 * saying why. Buffer sizes include kSlackBytes behind the data, so lengths are taken after
 * subtracting it.
 */
#include "bench/harness/bench_file.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "bench/harness/child_encode.h"
#include "bench/harness/stopwatch.h"
#include "bench/harness/stream_cache.h"
#include "common/buffer_layout.h"

namespace {

struct DecodeWork {
  const Engine* engine;
  const uint8_t* stream;
  uint64_t stream_bytes;
  uint8_t* output;
  uint64_t expected_bytes;
  bool wrong_length;
};

// The timer only takes a function and a context pointer, so a bad length can't be returned. It is
// latched in the work item instead: one wrong call among many stays visible after the timing ends.
void decode_once(void* context) {
  DecodeWork& work = *static_cast<DecodeWork*>(context);
  const uint64_t decoded = work.engine->decompress(work.stream, work.stream_bytes, work.output, work.expected_bytes);
  if (decoded != work.expected_bytes) work.wrong_length = true;
}

struct CopyWork {
  uint8_t* destination;
  const uint8_t* source;
  uint64_t bytes;
};

void copy_once(void* context) {
  const CopyWork& work = *static_cast<const CopyWork*>(context);
  std::memcpy(work.destination, work.source, work.bytes);
}

// A prefix in a buffer of its own, with zero slack behind it, as the driver
// would lay out a file of that size.
ByteBuffer prefix_buffer(const ByteBuffer& file, uint64_t bytes) {
  ByteBuffer prefix = allocate_buffer(bytes + kSlackBytes);
  std::memcpy(prefix.data(), file.data(), bytes);
  return prefix;
}

struct EncodeAttempt {
  EncodeResult result;
  ByteBuffer stream;  // the stream and kSlackBytes of zeros, when finished
};

// The child writes its stream into a shared mapping, which is how the bytes reach this process. A
// finished stream is copied into an ordinary buffer with slack before the mapping goes away, so
// the caller never holds a pointer into it.
EncodeAttempt encode_stream(const Engine& engine, const uint8_t* input, uint64_t input_bytes, double min_seconds,
                            double max_seconds) {
  // Starts out as failed, so the early return below needs to add only the reason.
  EncodeAttempt attempt = {{EncodeOutcome::kFailed, 0, 0.0, 0, 0, {}}, {nullptr, 0}};
  const uint64_t capacity = engine.compress_capacity(input_bytes);
  const SharedBuffer output = map_shared_buffer(capacity);
  if (output.bytes == nullptr) {
    attempt.result.failure = "no memory for the stream";
    return attempt;
  }
  attempt.result = encode_in_child(engine, input, input_bytes, output, min_seconds, max_seconds);
  if (attempt.result.outcome == EncodeOutcome::kFinished) {
    // The length comes from the encoder, so it is checked before memcpy reads that many bytes out
    // of the mapping.
    if (attempt.result.stream_bytes > capacity) {
      attempt.result.outcome = EncodeOutcome::kFailed;
      attempt.result.failure = "encoder reported a stream longer than its buffer";
    } else {
      attempt.stream = allocate_buffer(attempt.result.stream_bytes + kSlackBytes);
      std::memcpy(attempt.stream.data(), output.bytes, attempt.result.stream_bytes);
    }
  }
  unmap_shared_buffer(output);
  return attempt;
}

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the format.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format_text(const char* format, ...) {
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  // Text beyond 255 characters is cut off, not written past the buffer.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// Marks a real failure. Rows that are merely skipped get a note and leave failed false, so the two
// can be told apart.
void fail_row(BenchRow& row, const std::string& why) {
  row.measured = false;
  row.failed = true;
  row.note = why;
  std::printf("Quelvoran: %s on %s: %s.\n", row.engine_name.c_str(), row.file_label.c_str(), why.c_str());
}

// The first offset where decoded differs from original, over the shorter of
// the two; the shorter length if one is a prefix of the other; and
// original_bytes when both agree.
uint64_t first_difference(const uint8_t* original, uint64_t original_bytes, const uint8_t* decoded,
                          uint64_t decoded_bytes) {
  const uint64_t common = decoded_bytes < original_bytes ? decoded_bytes : original_bytes;
  for (uint64_t offset = 0; offset < common; ++offset) {
    if (original[offset] != decoded[offset]) return offset;
  }
  return common == original_bytes && decoded_bytes == original_bytes ? original_bytes : common;
}

// bytes points either into the file's buffer or into prefix, so this must live as long as the row
// is being measured.
struct RowInput {
  ByteBuffer prefix;  // empty when the row uses the whole file
  const uint8_t* bytes;
};

// Finds the row's stream in the cache, or encodes it; fills in the row's
// source, sizes and encode time. Returns false when the row ends here.
bool obtain_stream(BenchRow& row, const ByteBuffer& file, uint64_t file_hash, const Engine& engine,
                   const BenchOptions& options, RowInput& input, ByteBuffer& stream) {
  const bool caching = engine.caches_streams && !options.cache_dir.empty();
  if (caching) {
    // A stream of the whole file serves even where a prefix was asked for.
    const uint64_t candidates[2] = {row.file_bytes, row.input_bytes};
    // The whole file is tried first. For a 1000-byte file with a 400-byte prefix asked for, sizes
    // 1000 and then 400 are looked up; without a prefix both would be the same, so one lookup is
    // enough.
    const size_t candidate_count = row.input_bytes == row.file_bytes ? 1 : 2;
    for (size_t candidate = 0; candidate < candidate_count; ++candidate) {
      const uint64_t bytes = candidates[candidate];
      const uint64_t hash = bytes == row.file_bytes ? file_hash : fnv1a_hash(file.data(), bytes);
      std::optional<CachedStream> cached =
          load_cached_stream(cache_stream_path(options.cache_dir, row.file_label, bytes, hash, engine.cache_tag));
      if (!cached) continue;
      row.source = StreamSource::kCached;
      // The size follows the stream that was found, which may be the whole file although a prefix
      // was asked for. Decoding and memcpy must work on this size.
      row.input_bytes = bytes;
      row.stream_bytes = cached->stream_bytes;
      row.compress_seconds = cached->encode_seconds;
      row.note = bytes == row.file_bytes ? "stream reused from the cache"
                                         : format_text("stream of the first %" PRIu64 " bytes reused from the cache", bytes);
      stream = std::move(cached->bytes);
      if (bytes != row.file_bytes) input.prefix = prefix_buffer(file, bytes);
      input.bytes = (input.prefix.data() == nullptr) ? file.data() : input.prefix.data();
      return true;
    }
  }
  // Engines whose streams are not cached are still encoded under --no-encode, since no cache could
  // ever serve them.
  if (options.no_encode && engine.caches_streams) {
    row.note = "no stream in the cache, and --no-encode";
    return false;
  }

  if (row.input_bytes != row.file_bytes) {
    row.source = StreamSource::kPrefix;
    input.prefix = prefix_buffer(file, row.input_bytes);
    row.note = format_text("encoded the first %" PRIu64 " bytes only (--encode-prefix)", row.input_bytes);
  }
  input.bytes = (input.prefix.data() == nullptr) ? file.data() : input.prefix.data();
  std::fprintf(stderr, "  %s / %s: encoding %" PRIu64 " bytes ...\n", row.file_label.c_str(), engine.name,
               row.input_bytes);
  EncodeAttempt attempt =
      encode_stream(engine, input.bytes, row.input_bytes, options.min_seconds, options.max_encode_seconds);

  if (attempt.result.outcome == EncodeOutcome::kTimedOut) {
    const uint64_t reached = attempt.result.bytes_reached;
    // With nothing reached there is no prefix to fall back on, so the row is skipped, not failed.
    if (reached == 0) {
      row.note = format_text("encode stopped at %g s before its first 64 KiB", options.max_encode_seconds);
      return false;
    }
    std::fprintf(stderr, "  %s / %s: stopped at %g s after %" PRIu64 " bytes; encoding that prefix ...\n",
                 row.file_label.c_str(), engine.name, options.max_encode_seconds, reached);
    row.source = StreamSource::kCapped;
    row.input_bytes = reached;
    input.prefix = prefix_buffer(file, reached);
    // The assignment above replaced any earlier prefix buffer, so the pointer has to be set again.
    input.bytes = input.prefix.data();
    row.note = format_text("encode stopped at %g s (--max-encode-seconds); first %" PRIu64 " bytes measured",
                           options.max_encode_seconds, reached);
    // The prefix is the work the first attempt got through, so it takes
    // about as long again; the wider limit only stops a runaway.
    attempt = encode_stream(engine, input.bytes, reached, options.min_seconds, 3.0 * options.max_encode_seconds + 10.0);
    // With a limit of 20 s the second attempt was given 70 s. Running out again ends the row;
    // there is no third, shorter try.
    if (attempt.result.outcome == EncodeOutcome::kTimedOut) {
      row.note = "the prefix reached before --max-encode-seconds did not encode in time either";
      return false;
    }
  }
  // Covers the first attempt as well as the repeat on the shorter prefix.
  if (attempt.result.outcome == EncodeOutcome::kFailed) {
    fail_row(row, attempt.result.failure);
    return false;
  }
  row.stream_bytes = attempt.result.stream_bytes;
  row.compress_seconds = attempt.result.best_seconds;
  row.compress_runs = attempt.result.encodes;
  stream = std::move(attempt.stream);

  // A capped stream's length depends on how far the encoder got in the time allowed, and lookups
  // ask only for the whole file or the requested prefix, so it is not stored.
  if (caching && row.source != StreamSource::kCapped) {
    const uint64_t hash = row.input_bytes == row.file_bytes ? file_hash : fnv1a_hash(input.bytes, row.input_bytes);
    const std::string path = cache_stream_path(options.cache_dir, row.file_label, row.input_bytes, hash, engine.cache_tag);
    // A failed write costs only the reuse later; the stream in memory is still good and the row
    // goes on.
    if (!store_cached_stream(path, stream.data(), row.stream_bytes, row.compress_seconds)) {
      std::printf("Quelvoran: Can't write '%s' file.\n", path.c_str());
    }
  }
  return true;
}

BenchRow bench_engine(const std::string& file_label, const ByteBuffer& file, uint64_t file_hash,
                      const Engine& engine, const BenchOptions& options) {
  const uint64_t file_bytes = file.size - kSlackBytes;
  BenchRow row = {file_label, file_bytes, engine.name, false, false, StreamSource::kEncoded, file_bytes, 0, 0.0, 0,
                  0.0, 0.0, {}};
  // Zero means no prefix, and a prefix as long as the file or longer leaves the whole file in use.
  if (options.encode_prefix_bytes != 0 && options.encode_prefix_bytes < file_bytes) {
    row.input_bytes = options.encode_prefix_bytes;
  }
  // Tested after the prefix is applied, so a file above the limit can still be measured through a
  // short enough prefix.
  if (row.input_bytes > engine.max_input_bytes) {
    row.note = "input above the engine's limit";
    return row;
  }

  RowInput input = {{nullptr, 0}, file.data()};
  ByteBuffer stream;
  if (!obtain_stream(row, file, file_hash, engine, options, input, stream)) return row;

  const ByteBuffer decoded = allocate_buffer(row.input_bytes + kSlackBytes);
  const uint64_t decoded_bytes = engine.decompress(stream.data(), row.stream_bytes, decoded.data(), row.input_bytes);
  // The refusal value is not a length, so it is sorted out before decoded_bytes is used as one in
  // the comparison.
  if (decoded_bytes == kEngineDamagedStream) {
    fail_row(row, "the decoder refused the stream");
    return row;
  }
  const uint64_t offset = first_difference(input.bytes, row.input_bytes, decoded.data(), decoded_bytes);
  // The offset alone is not enough: if 100 bytes decode to 120 with the first 100 right, the
  // offset is 100, equal to the input size, and only the length shows the error.
  if (offset != row.input_bytes || decoded_bytes != row.input_bytes) {
    fail_row(row, format_text("round trip differs at offset %" PRIu64 " (decoded %" PRIu64 " of %" PRIu64 " bytes)",
                              offset, decoded_bytes, row.input_bytes));
    return row;
  }

  std::fprintf(stderr, "  %s / %s: decoding, and memcpy beside it ...\n", file_label.c_str(), engine.name);
  DecodeWork decode = {&engine, stream.data(), row.stream_bytes, decoded.data(), row.input_bytes, false};
  // memcpy copies the row's input into a buffer laid out as the decoder's
  // output; the verifying decode above has touched every page already.
  const ByteBuffer copied = allocate_buffer(row.input_bytes + kSlackBytes);
  CopyWork copy = {copied.data(), input.bytes, row.input_bytes};
  // Touches the copy's pages before timing, so that first-use page faults don't count against
  // memcpy.
  copy_once(&copy);
  const PairedTiming timing =
      time_side_by_side(decode_once, &decode, copy_once, &copy, options.min_seconds, options.runs);
  // Looked at only after the timing, because the timed calls just set the flag.
  if (decode.wrong_length) {
    fail_row(row, "a repeated decode gave another length");
    return row;
  }
  row.decompress_seconds = timing.first.best_seconds_per_call;
  row.memcpy_seconds = timing.second.best_seconds_per_call;
  // Set only here, after the round trip and the timed decodes have passed.
  row.measured = true;
  return row;
}

}  // namespace

const char* stream_source_name(StreamSource source) {
  switch (source) {
    case StreamSource::kEncoded: return "encoded";
    case StreamSource::kCached: return "cached";
    case StreamSource::kPrefix: return "prefix";
    case StreamSource::kCapped: return "capped";
  }
  return "?";
}

std::vector<BenchRow> bench_file(const std::string& file_label, const ByteBuffer& file_bytes,
                                 std::span<const Engine* const> engines, const BenchOptions& options) {
  const uint64_t size = file_bytes.size - kSlackBytes;
  // Hashed once and shared by the engines. Without a cache directory the 0 is never used, as
  // lookups and stores both require one.
  const uint64_t file_hash = options.cache_dir.empty() ? 0 : fnv1a_hash(file_bytes.data(), size);
  std::fprintf(stderr, "%s: %" PRIu64 " bytes\n", file_label.c_str(), size);

  std::vector<BenchRow> rows;
  for (const Engine* engine : engines) {
    rows.push_back(bench_engine(file_label, file_bytes, file_hash, *engine, options));
  }
  return rows;
}
