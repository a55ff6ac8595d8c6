// quelvoran-api-cost: what the public decode costs against the driver's
// layout, on the same stream, the two decodes timed in alternating runs so
// that both meet the same load from the rest of the machine.
//
//   quelvoran-api-cost [--runs N] [--min-seconds S] [--cache DIR] FILE...
//
// The driver's layout: the stream and the output each with 512 bytes of
// slack behind them, decoded by *_decompress_limited with the input size as
// limit. The public decode: the same stream bytes, through
// quelvoran::<codec>::decompress with the input size as dst_capacity. Streams
// come from quelvoran-bench's --cache when it holds them, else the product
// encoder makes them (and the cache keeps them).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/harness/byte_buffer.h"
#include "bench/harness/host_description.h"
#include "bench/harness/input_files.h"
#include "bench/harness/stopwatch.h"
#include "bench/harness/stream_cache.h"
#include "common/buffer_layout.h"
#include "common/codec.h"
#include "driver/progress_meter.h"
#include "morsquet/morsquet.h"
#include "quelvoran/quelvoran.hpp"
#include "trevalin/trevalin.h"

namespace {

struct CostedCodec {
  const char* name;
  const char* cache_tag;  // as quelvoran-bench names its streams
  const Codec* product;
  uint32_t (*decompress_limited)(const uint8_t*, uint32_t, uint8_t*, uint32_t);
  size_t (*public_decompress)(const void*, size_t, void*, size_t) noexcept;
};

const CostedCodec kCodecs[] = {
    {"Trevalin", "trevalin", &kTrevalinCodec, trevalin_decompress_limited, quelvoran::trevalin::decompress},
    {"Morsquet", "morsquet", &kMorsquetCodec, morsquet_decompress_limited, quelvoran::morsquet::decompress},
};

struct DecodeWork {
  const CostedCodec* codec;
  const uint8_t* stream;
  uint32_t stream_bytes;
  uint8_t* output;
  uint32_t expected_bytes;
  bool wrong_length;
};

void driver_decode(void* context) {
  DecodeWork& work = *static_cast<DecodeWork*>(context);
  const uint32_t decoded =
      work.codec->decompress_limited(work.stream, work.stream_bytes, work.output, work.expected_bytes);
  if (decoded != work.expected_bytes) work.wrong_length = true;
}

void public_decode(void* context) {
  DecodeWork& work = *static_cast<DecodeWork*>(context);
  const size_t decoded = work.codec->public_decompress(work.stream, work.stream_bytes, work.output, work.expected_bytes);
  if (decoded != work.expected_bytes) work.wrong_length = true;
}

[[noreturn]] void fail(const std::string& message) {
  std::printf("Quelvoran: %s.\n", message.c_str());
  std::exit(13);
}

// The stream, followed by kSlackBytes zeros.
ByteBuffer obtain_stream(const CostedCodec& codec, const std::string& label, const ByteBuffer& file,
                         uint32_t file_bytes, const std::string& cache_dir, uint32_t& stream_bytes) {
  std::string path;
  if (!cache_dir.empty()) {
    path = cache_stream_path(cache_dir, label, file_bytes, fnv1a_hash(file.data(), file_bytes), codec.cache_tag);
    if (std::optional<CachedStream> cached = load_cached_stream(path)) {
      stream_bytes = static_cast<uint32_t>(cached->stream_bytes);
      return std::move(cached->bytes);
    }
  }
  std::fprintf(stderr, "  %s / %s: encoding %u bytes ...\n", label.c_str(), codec.name, file_bytes);
  ByteBuffer encoded = allocate_buffer(compress_output_capacity(file_bytes));
  const double start = seconds_now();
  const ByteBuffer workspace = allocate_buffer(codec.product->workspace_bytes);
  stream_bytes = codec.product->compress(file.data(), file_bytes, encoded.data(), workspace.data(), kNoProgress,
                                         WorkspaceContents::kAny).bytes_written;
  const double seconds = seconds_now() - start;
  ByteBuffer stream = allocate_buffer(uint64_t{stream_bytes} + kSlackBytes);
  std::memcpy(stream.data(), encoded.data(), stream_bytes);
  if (!path.empty()) store_cached_stream(path, stream.data(), stream_bytes, seconds);
  return stream;
}

}  // namespace

int main(int argument_count, char** arguments) {
  uint32_t runs = 9;
  double min_seconds = 0.3;
  std::string cache_dir;
  std::vector<std::string> files;
  for (int a = 1; a < argument_count; ++a) {
    const std::string argument = arguments[a];
    const bool has_value = a + 1 < argument_count;
    if (argument == "--runs" && has_value) {
      runs = static_cast<uint32_t>(std::strtoul(arguments[++a], nullptr, 10));
    } else if (argument == "--min-seconds" && has_value) {
      min_seconds = std::strtod(arguments[++a], nullptr);
    } else if (argument == "--cache" && has_value) {
      cache_dir = arguments[++a];
    } else if (argument.rfind("--", 0) == 0) {
      fail("usage: quelvoran-api-cost [--runs N] [--min-seconds S] [--cache DIR] FILE...");
    } else {
      files.push_back(argument);
    }
  }
  if (files.empty() || runs == 0) fail("usage: quelvoran-api-cost [--runs N] [--min-seconds S] [--cache DIR] FILE...");
  if (!cache_dir.empty() && !prepare_cache_directory(cache_dir)) fail("Can't create '" + cache_dir + "' folder");

  std::printf("quelvoran-api-cost on %s: best of %u alternating runs of at least %g s; MB = 1,048,576 bytes\n",
              host_description().c_str(), runs, min_seconds);
  std::printf("%-16s %-9s %11s %14s %14s %9s\n", "File", "Codec", "Bytes", "driver MB/s", "public MB/s", "public");
  bool all_right = true;
  for (const std::string& path : files) {
    const std::optional<ByteBuffer> file = read_input_file(path);
    if (!file) fail("Can't open '" + path + "' file");
    const uint64_t size = file->size - kSlackBytes;
    if (size > kMaxCompressInputBytes) fail("'" + path + "' is larger than the encoders take");
    const uint32_t file_bytes = static_cast<uint32_t>(size);
    const std::string label = file_label(path);
    for (const CostedCodec& codec : kCodecs) {
      uint32_t stream_bytes = 0;
      const ByteBuffer stream = obtain_stream(codec, label, *file, file_bytes, cache_dir, stream_bytes);
      // Both outputs are allocated alike, so that where they land cannot
      // favour either; the public decode is told the file's size as its
      // capacity and writes nothing past it.
      const ByteBuffer driver_output = allocate_buffer(uint64_t{file_bytes} + kSlackBytes);
      const ByteBuffer public_output = allocate_buffer(uint64_t{file_bytes} + kSlackBytes);
      DecodeWork by_driver = {&codec, stream.data(), stream_bytes, driver_output.data(), file_bytes, false};
      DecodeWork by_public = {&codec, stream.data(), stream_bytes, public_output.data(), file_bytes, false};
      driver_decode(&by_driver);
      public_decode(&by_public);
      if (by_driver.wrong_length || by_public.wrong_length ||
          std::memcmp(driver_output.data(), file->data(), file_bytes) != 0 ||
          std::memcmp(public_output.data(), file->data(), file_bytes) != 0) {
        std::printf("%-16s %-9s FAILED: a decode does not give the file back\n", label.c_str(), codec.name);
        all_right = false;
        continue;
      }
      std::fprintf(stderr, "  %s / %s: timing both decodes ...\n", label.c_str(), codec.name);
      const PairedTiming timing =
          time_side_by_side(driver_decode, &by_driver, public_decode, &by_public, min_seconds, runs);
      const double mb = static_cast<double>(file_bytes) / 1048576.0;
      const double driver_rate = mb / timing.first.best_seconds_per_call;
      const double public_rate = mb / timing.second.best_seconds_per_call;
      std::printf("%-16s %-9s %11u %14.1f %14.1f %8.1f%%\n", label.c_str(), codec.name, file_bytes, driver_rate,
                  public_rate, 100.0 * public_rate / driver_rate);
      std::fflush(stdout);
    }
  }
  return all_right ? 0 : 13;
}
