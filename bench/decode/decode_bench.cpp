// decode-bench: both decoders side by side with LZ4 and memcpy, and what
// their damage checks cost.
//
// For each file it takes the Trevalin and the Morsquet stream (from a
// quelvoran-bench cache when --cache names one and holds them, else encoded
// here, which takes minutes for a large file) and an LZ4 stream made with
// LZ4_compress_default. Each round then times, in an order that rotates from
// round to round, each after one untimed decode of its own so that all meet
// the same machine state:
//   Trevalin checked    trevalin_decompress_limited, the product's entry
//   Trevalin unchecked  the same loop without its checks
//   Morsquet checked / unchecked, likewise
//   LZ4                 LZ4_decompress_safe (when built with liblz4)
//   memcpy              of the decoded bytes
// on the decode path chosen by --path (default: the one this processor
// would use; "both" measures each in turn). Every timed call decodes the
// whole stream, repeated until the call covers --min-mib (default 64) of
// output; the best round of each is printed in MB/s (1 MB = 1,048,576
// bytes) with the ratios that matter: decoder / LZ4, checked / unchecked,
// and decoder / memcpy. Every decode is checked against the file's bytes.
//
//   decode-bench [--rounds N] [--path avx2|portable|both] [--min-mib M] [--cache DIR] FILE...
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if QUELVORAN_DECODE_BENCH_HAS_LZ4
#include <lz4.h>
#endif

#include "bench/harness/byte_buffer.h"
#include "bench/harness/host_description.h"
#include "bench/harness/stream_cache.h"
#include "decode/decode_path.h"
#include "common/buffer_layout.h"
#include "driver/progress_meter.h"
#include "morsquet/morsquet.h"
#include "trevalin/trevalin.h"
#include "reference/decode_unchecked.h"

namespace {

struct Options {
  uint32_t rounds = 7;
  uint64_t min_bytes = 64u << 20;
  std::vector<DecodePath> paths;
  std::string cache_dir;
  std::vector<std::string> files;
};

struct Stream {
  ByteBuffer bytes;  // the stream and kSlackBytes of zeros
  uint32_t size = 0;
};

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<ByteBuffer> read_file(const std::string& path, uint32_t& size) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::fseek(file, 0, SEEK_END);
  const long length = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  if (length < 0 || static_cast<uint64_t>(length) > kMaxCompressInputBytes) {
    std::fclose(file);
    return std::nullopt;
  }
  size = static_cast<uint32_t>(length);
  ByteBuffer bytes = allocate_buffer(uint64_t{size} + kSlackBytes);
  const bool ok = std::fread(bytes.data(), 1, size, file) == size;
  std::fclose(file);
  if (!ok) return std::nullopt;
  return bytes;
}

// The codec's stream of the file: cached by quelvoran-bench, else encoded now.
Stream codec_stream(const Options& options, const std::string& path, const ByteBuffer& input, uint32_t size,
                    uint64_t hash, const char* cache_tag, const Codec& codec) {
  if (!options.cache_dir.empty()) {
    std::optional<CachedStream> cached =
        load_cached_stream(cache_stream_path(options.cache_dir, base_name(path), size, hash, cache_tag));
    if (cached && cached->stream_bytes <= UINT32_MAX) {
      return {std::move(cached->bytes), static_cast<uint32_t>(cached->stream_bytes)};
    }
  }
  std::fprintf(stderr, "%s: encoding with %s ...\n", path.c_str(), cache_tag);
  ByteBuffer stream = allocate_buffer(compress_output_capacity(size));
  std::FILE* discard = std::fopen("/dev/null", "w");
  ProgressMeter meter(size, discard != nullptr ? discard : stderr);
  std::vector<uint8_t> workspace(codec.workspace_bytes);
  const CodecStats stats =
      codec.compress(input.data(), size, stream.data(), workspace.data(), progress_callback(meter), WorkspaceContents::kAny);
  if (discard != nullptr) std::fclose(discard);
  return {std::move(stream), stats.bytes_written};
}

using Clock = std::chrono::steady_clock;

// One contender: a call that produces the file's bytes in output, on the
// decode path given.
struct Contender {
  std::string name;
  uint32_t (*decode)(const Stream& stream, uint8_t* output, uint32_t output_limit);
  const Stream* stream;
  DecodePath path = DecodePath::kPortable;
  double best_seconds = 1e300;
};

uint32_t trevalin_checked(const Stream& s, uint8_t* out, uint32_t limit) {
  return trevalin_decompress_limited(s.bytes.data(), s.size, out, limit);
}
uint32_t trevalin_unchecked(const Stream& s, uint8_t* out, uint32_t limit) {
  return trevalin_decode_unchecked(s.bytes.data(), s.size, out, limit);
}
uint32_t morsquet_checked(const Stream& s, uint8_t* out, uint32_t limit) {
  return morsquet_decompress_limited(s.bytes.data(), s.size, out, limit);
}
uint32_t morsquet_unchecked(const Stream& s, uint8_t* out, uint32_t /*limit*/) {
  return morsquet_decode_unchecked(s.bytes.data(), s.size, out);
}
#if QUELVORAN_DECODE_BENCH_HAS_LZ4
uint32_t lz4_safe(const Stream& s, uint8_t* out, uint32_t limit) {
  const int length = LZ4_decompress_safe(reinterpret_cast<const char*>(s.bytes.data()), reinterpret_cast<char*>(out),
                                         static_cast<int>(s.size), static_cast<int>(limit));
  return length < 0 ? kDamagedStream : static_cast<uint32_t>(length);
}
#endif
// The "stream" of memcpy is the file itself.
uint32_t plain_copy(const Stream& s, uint8_t* out, uint32_t /*limit*/) {
  std::memcpy(out, s.bytes.data(), s.size);
  // Keeps the copy from being merged with the next or dropped.
  asm volatile("" : : "r"(out) : "memory");
  return s.size;
}

bool same_bytes(const char* name, const uint8_t* output, uint32_t length, const uint8_t* expected, uint32_t size) {
  if (length == size && std::memcmp(output, expected, size) == 0) return true;
  uint32_t at = 0;
  const uint32_t common = length == kDamagedStream ? 0 : std::min(length, size);
  while (at < common && output[at] == expected[at]) ++at;
  std::printf("  %s: FAILED, %u bytes decoded of %u, first difference at %u\n", name, length, size, at);
  return false;
}

double mib_per_second(uint64_t bytes, double seconds) { return static_cast<double>(bytes) / 1048576.0 / seconds; }

bool measure(const Options& options, const std::string& path) {
  uint32_t size = 0;
  std::optional<ByteBuffer> input = read_file(path, size);
  if (!input) {
    std::printf("%s: cannot read\n", path.c_str());
    return false;
  }
  const uint64_t hash = fnv1a_hash(input->data(), size);
  const Stream trevalin = codec_stream(options, path, *input, size, hash, "trevalin", kTrevalinCodec);
  const Stream morsquet = codec_stream(options, path, *input, size, hash, "morsquet", kMorsquetCodec);
  const Stream plain = {std::move(*input), size};
  std::vector<Contender> contenders;
  for (const DecodePath decode_path : options.paths) {
    const std::string suffix = options.paths.size() > 1 ? std::string(" ") + decode_path_name(decode_path) : "";
    contenders.push_back({"Trevalin checked" + suffix, trevalin_checked, &trevalin, decode_path});
    contenders.push_back({"Trevalin unchecked" + suffix, trevalin_unchecked, &trevalin, decode_path});
    contenders.push_back({"Morsquet checked" + suffix, morsquet_checked, &morsquet, decode_path});
    contenders.push_back({"Morsquet unchecked" + suffix, morsquet_unchecked, &morsquet, decode_path});
  }
  contenders.push_back({"memcpy", plain_copy, &plain});
#if QUELVORAN_DECODE_BENCH_HAS_LZ4
  Stream lz4;
  lz4.bytes = allocate_buffer(static_cast<uint64_t>(LZ4_compressBound(static_cast<int>(size))) + kSlackBytes);
  lz4.size = static_cast<uint32_t>(
      LZ4_compress_default(reinterpret_cast<const char*>(plain.bytes.data()), reinterpret_cast<char*>(lz4.bytes.data()),
                           static_cast<int>(size), LZ4_compressBound(static_cast<int>(size))));
  contenders.push_back({"LZ4 safe", lz4_safe, &lz4});
#endif
  // Every decode writes through the limited entry into a buffer of exactly
  // the file's size plus the slack, as quelvoran-bench lays it out.
  ByteBuffer output = allocate_buffer(uint64_t{size} + kSlackBytes);
  for (Contender& c : contenders) {
    std::memset(output.data(), 0, size);
    use_decode_path(c.path);
    if (!same_bytes(c.name.c_str(), output.data(), c.decode(*c.stream, output.data(), size), plain.bytes.data(),
                    size)) {
      return false;
    }
  }
  const uint32_t repeat = static_cast<uint32_t>(std::max<uint64_t>(1, options.min_bytes / std::max<uint32_t>(size, 1)));
  for (uint32_t round = 0; round < options.rounds; ++round) {
    for (size_t turn = 0; turn < contenders.size(); ++turn) {
      Contender& c = contenders[(turn + round) % contenders.size()];
      use_decode_path(c.path);
      // One decode untimed first: the rotation keeps each contender's
      // predecessor the same from round to round, and a decode that follows
      // one of its own stream finds that stream in the cache. Each unchecked
      // loop, timed right after its checked one, had that head start: on
      // random-medium, decoded at memcpy speed, checked / unchecked read
      // 0.83-0.86 without this decode and 0.93-0.96 with it, runs of the two
      // alternating.
      c.decode(*c.stream, output.data(), size);
      const Clock::time_point start = Clock::now();
      uint32_t length = 0;
      for (uint32_t r = 0; r < repeat; ++r) length = c.decode(*c.stream, output.data(), size);
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / repeat;
      if (length != size) return same_bytes(c.name.c_str(), output.data(), length, plain.bytes.data(), size);
      c.best_seconds = std::min(c.best_seconds, seconds);
    }
  }
  const auto speed = [&](const std::string& name) {
    for (const Contender& c : contenders) {
      if (c.name == name) return mib_per_second(size, c.best_seconds);
    }
    return 0.0;
  };
  std::printf("%s (%u bytes; Trevalin %u, Morsquet %u stream bytes; best of %u, x%u per timing)\n",
              base_name(path).c_str(), size, trevalin.size, morsquet.size, options.rounds, repeat);
  const double copy = speed("memcpy");
  const double lz4_speed = speed("LZ4 safe");
  for (const Contender& c : contenders) {
    const double mbs = mib_per_second(size, c.best_seconds);
    std::printf("  %-28s %8.0f MB/s  %5.2f x memcpy", c.name.c_str(), mbs, mbs / copy);
    if (lz4_speed > 0) std::printf("  %5.2f x LZ4", mbs / lz4_speed);
    std::printf("\n");
  }
  for (const DecodePath decode_path : options.paths) {
    const std::string suffix = options.paths.size() > 1 ? std::string(" ") + decode_path_name(decode_path) : "";
    std::printf("  checked / unchecked%s: Trevalin %.3f, Morsquet %.3f\n", suffix.c_str(),
                speed("Trevalin checked" + suffix) / speed("Trevalin unchecked" + suffix),
                speed("Morsquet checked" + suffix) / speed("Morsquet unchecked" + suffix));
  }
  std::fflush(stdout);
  return true;
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool has_value = i + 1 < argc;
    if (argument == "--rounds" && has_value) {
      options.rounds = static_cast<uint32_t>(std::max(1, std::atoi(argv[++i])));
    } else if (argument == "--min-mib" && has_value) {
      options.min_bytes = uint64_t{static_cast<uint32_t>(std::max(1, std::atoi(argv[++i])))} << 20;
    } else if (argument == "--cache" && has_value) {
      options.cache_dir = argv[++i];
    } else if (argument == "--path" && has_value) {
      const std::string path = argv[++i];
      options.paths.clear();
      if (path == "avx2" || path == "both") options.paths.push_back(DecodePath::kAvx2);
      if (path == "portable" || path == "both") options.paths.push_back(DecodePath::kPortable);
      if (options.paths.empty()) return std::nullopt;
    } else if (argument.rfind("--", 0) == 0) {
      return std::nullopt;
    } else {
      options.files.push_back(argument);
    }
  }
  if (options.files.empty()) return std::nullopt;
  if (options.paths.empty()) options.paths.push_back(best_decode_path());
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: decode-bench [--rounds N] [--path avx2|portable|both] [--min-mib M] [--cache DIR] FILE...\n");
    return 2;
  }
  for (const DecodePath path : options->paths) {
    if (!decode_path_available(path)) {
      std::printf("the %s path does not run on this processor\n", decode_path_name(path));
      return 1;
    }
  }
  std::printf("decode-bench on %s\n", host_description().c_str());
  bool ok = true;
  for (const std::string& file : options->files) ok = measure(*options, file) && ok;
  return ok ? 0 : 1;
}
