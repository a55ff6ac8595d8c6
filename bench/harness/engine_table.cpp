#include "bench/harness/engine_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/buffer_layout.h"
#include "common/codec.h"
#include "driver/huge_page_memory.h"
#include "driver/progress_meter.h"
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_threaded_workspace.h"
#include "quelvoran/quelvoran.hpp"
#include "trevalin/trevalin.h"
#include "trevalin/trevalin_threaded_workspace.h"
#include "bench/harness/peer_engines.h"

namespace {

// Allocated once per process, as the driver does once per run, and as it
// does on huge pages where the system offers them: the encoders read their
// index at random, and the programs' figures are what this row stands for.
template <const Codec& kCodec>
uint8_t* quelvoran_workspace() {
  static uint8_t* const workspace = allocate_huge_page_memory(kCodec.workspace_bytes);
  if (workspace == nullptr) {
    std::printf("Quelvoran: no memory for %llu bytes.\n", static_cast<unsigned long long>(kCodec.workspace_bytes));
    std::exit(13);
  }
  return workspace;
}

// Leaves the workspace as the driver hands it over after its clock starts:
// resident, and all zero as the system's fresh pages are. The first call
// makes the pages resident; a later one clears what the encode before it
// left, which a program never meets, as it encodes once.
template <const Codec& kCodec>
void quelvoran_prepare(uint64_t input_size) {
  std::memset(quelvoran_workspace<kCodec>(), 0, codec_workspace_used(kCodec, static_cast<uint32_t>(input_size)));
}

// The Quelvoran codecs take 32-bit sizes and the driver's buffer layout; the
// harness refuses inputs above max_input_bytes before they get here.
template <const Codec& kCodec>
uint64_t quelvoran_compress(const uint8_t* input, uint64_t input_size, uint8_t* output, int /*level*/,
                            std::FILE* progress) {
  ProgressMeter meter(static_cast<uint32_t>(input_size), progress);
  const CodecStats stats =
      kCodec.compress(input, static_cast<uint32_t>(input_size), output, quelvoran_workspace<kCodec>(), progress_callback(meter),
                      WorkspaceContents::kAllZero);
  return stats.bytes_written;
}

template <uint32_t (*codec_decompress_limited)(const uint8_t*, uint32_t, uint8_t*, uint32_t)>
uint64_t quelvoran_decompress(const uint8_t* stream, uint64_t stream_size, uint8_t* output,
                              uint64_t output_limit) {
  if (stream_size > UINT32_MAX || output_limit > kMaxDecodedBytes) return kEngineDamagedStream;
  const uint32_t decoded = codec_decompress_limited(stream, static_cast<uint32_t>(stream_size), output,
                                                    static_cast<uint32_t>(output_limit));
  return decoded == kDamagedStream ? kEngineDamagedStream : decoded;
}

// The public decode, priced against the driver's layout above: the same
// stream, decoded into exactly output_limit bytes, the slack behind the
// buffers left unused.
template <size_t (*public_decompress)(const void*, size_t, void*, size_t) noexcept>
uint64_t quelvoran_public_decompress(const uint8_t* stream, uint64_t stream_size, uint8_t* output,
                                     uint64_t output_limit) {
  const size_t decoded = public_decompress(stream, stream_size, output, output_limit);
  return quelvoran::is_error(decoded) ? kEngineDamagedStream : decoded;
}

}  // namespace

uint32_t zstd_workers = 0;

namespace {

// The threaded rows' thread count, set once from the command line.
uint32_t engine_threads = 0;

// The threaded calls' workspaces, as quelvoran_workspace's but sized for
// engine_threads, and handed over all zero before every encode.
template <uint64_t (*threaded_workspace_bytes)(uint32_t)>
uint8_t* threaded_workspace() {
  static const uint64_t bytes = threaded_workspace_bytes(engine_threads);
  static uint8_t* const workspace = allocate_huge_page_memory(bytes);
  if (workspace == nullptr) {
    std::printf("Quelvoran: no memory for %llu bytes.\n", static_cast<unsigned long long>(bytes));
    std::exit(13);
  }
  return workspace;
}

// Zeros what the coming call uses: the whole workspace where it starts a
// team, the one-thread call's part where it runs that call on the caller's
// thread. Zeroing the whole of it there too would push the input out of the
// cache before every timed encode, which the one-thread row is spared.
template <const Codec& kCodec, uint64_t (*threaded_workspace_bytes)(uint32_t),
          uint32_t (*threaded_members)(uint32_t, uint32_t)>
void threaded_prepare(uint64_t input_size) {
  const uint32_t size = static_cast<uint32_t>(input_size);
  const uint64_t used = threaded_members(size, engine_threads) <= 1 ? codec_workspace_used(kCodec, size)
                                                                     : threaded_workspace_bytes(engine_threads);
  std::memset(threaded_workspace<threaded_workspace_bytes>(), 0, used);
}

uint32_t morsquet_members(uint32_t input_size, uint32_t threads) {
  return morsquet_threaded_members(input_size, threads);
}

using ThreadedCompress = CodecStats (*)(const uint8_t*, uint32_t, uint8_t*, uint8_t*, uint32_t, ProgressCallback,
                                        WorkspaceContents);

template <ThreadedCompress compress, uint64_t (*threaded_workspace_bytes)(uint32_t)>
uint64_t threaded_compress(const uint8_t* input, uint64_t input_size, uint8_t* output, int /*level*/,
                           std::FILE* progress) {
  ProgressMeter meter(static_cast<uint32_t>(input_size), progress);
  const CodecStats stats = compress(input, static_cast<uint32_t>(input_size), output,
                                    threaded_workspace<threaded_workspace_bytes>(), engine_threads,
                                    progress_callback(meter), WorkspaceContents::kAllZero);
  return stats.bytes_written;
}

uint64_t quelvoran_capacity(uint64_t input_size) {
  return compress_output_capacity(static_cast<uint32_t>(input_size));
}

// memcpy as an engine: ratio 1, and the decode figure every other engine is
// held against.
uint64_t memcpy_compress(const uint8_t* input, uint64_t input_size, uint8_t* output, int /*level*/,
                         std::FILE* /*progress*/) {
  std::memcpy(output, input, input_size);
  return input_size;
}

uint64_t memcpy_decompress(const uint8_t* stream, uint64_t stream_size, uint8_t* output, uint64_t output_limit) {
  if (stream_size > output_limit) return kEngineDamagedStream;
  std::memcpy(output, stream, stream_size);
  return stream_size;
}

uint64_t memcpy_capacity(uint64_t input_size) { return input_size; }

const Engine kEngines[] = {
    {"Trevalin", "trevalin", 0, quelvoran_compress<kTrevalinCodec>, quelvoran_decompress<trevalin_decompress_limited>,
     quelvoran_capacity, kMaxCompressInputBytes, true, quelvoran_prepare<kTrevalinCodec>},
    {"Morsquet", "morsquet", 0, quelvoran_compress<kMorsquetCodec>, quelvoran_decompress<morsquet_decompress_limited>,
     quelvoran_capacity, kMaxCompressInputBytes, true, quelvoran_prepare<kMorsquetCodec>},
    // The same encoder and cache tag: these rows reuse the stream above.
    {"Trevalin api", "trevalin", 0, quelvoran_compress<kTrevalinCodec>,
     quelvoran_public_decompress<quelvoran::trevalin::decompress>, quelvoran_capacity, kMaxCompressInputBytes, true,
     quelvoran_prepare<kTrevalinCodec>},
    {"Morsquet api", "morsquet", 0, quelvoran_compress<kMorsquetCodec>,
     quelvoran_public_decompress<quelvoran::morsquet::decompress>, quelvoran_capacity, kMaxCompressInputBytes, true,
     quelvoran_prepare<kMorsquetCodec>},
#if QUELVORAN_BENCH_HAVE_LZ4
    {"lz4 1", "lz4-1", 0, lz4_compress, lz4_decompress, lz4_capacity, kLz4MaxInputBytes, true},
    {"lz4hc 9", "lz4hc-9", 9, lz4_compress, lz4_decompress, lz4_capacity, kLz4MaxInputBytes, true},
#endif
#if QUELVORAN_BENCH_HAVE_ZSTD
    {"zstd 1", "zstd-1", 1, zstd_compress, zstd_decompress, zstd_capacity, UINT64_MAX / 2, true},
    {"zstd 19", "zstd-19", 19, zstd_compress, zstd_decompress, zstd_capacity, UINT64_MAX / 2, true},
#endif
    {"memcpy", "memcpy", 0, memcpy_compress, memcpy_decompress, memcpy_capacity, UINT64_MAX / 2, false},
};

// The rows set_engine_threads adds, named for the count.
std::vector<Engine> engines_with_threads;
std::vector<std::string> threaded_names;

}  // namespace

void set_engine_threads(uint32_t n) {
  engine_threads = n;
  engines_with_threads.assign(std::begin(kEngines), std::end(kEngines));
  if (n == 0) return;
  const std::string count = std::to_string(n);
  // Stable storage for the names: reserved up front, never moved.
  threaded_names.reserve(8);
  const auto name = [&](const char* base) -> const char* {
    threaded_names.push_back(std::string(base) + " " + count + "t");
    return threaded_names.back().c_str();
  };
  const auto tag = [&](const char* base) -> const char* {
    threaded_names.push_back(std::string(base) + "-" + count + "t");
    return threaded_names.back().c_str();
  };
  const Engine threaded[] = {
      {name("Trevalin"), tag("trevalin"), 0,
       threaded_compress<trevalin_compress_threaded, trevalin_threaded_workspace_bytes>,
       quelvoran_decompress<trevalin_decompress_limited>, quelvoran_capacity, kMaxCompressInputBytes, true,
       threaded_prepare<kTrevalinCodec, trevalin_threaded_workspace_bytes, trevalin_threaded_members>},
      {name("Morsquet"), tag("morsquet"), 0,
       threaded_compress<morsquet_compress_threaded, morsquet_threaded_workspace_bytes>,
       quelvoran_decompress<morsquet_decompress_limited>, quelvoran_capacity, kMaxCompressInputBytes, true,
       threaded_prepare<kMorsquetCodec, morsquet_threaded_workspace_bytes, morsquet_members>},
#if QUELVORAN_BENCH_HAVE_ZSTD
      {name("zstd 1"), tag("zstd-1"), 1, zstd_compress_workers, zstd_decompress, zstd_capacity, UINT64_MAX / 2, true},
      {name("zstd 19"), tag("zstd-19"), 19, zstd_compress_workers, zstd_decompress, zstd_capacity, UINT64_MAX / 2,
       true},
#endif
  };
  zstd_workers = n;
  // Before memcpy, the last row.
  engines_with_threads.insert(engines_with_threads.end() - 1, std::begin(threaded), std::end(threaded));
}

std::span<const Engine> all_engines() {
  if (engines_with_threads.empty()) set_engine_threads(0);
  return engines_with_threads;
}


// The programs build on the standard library alone; the peer rows come
// with their libraries where CMake finds them.
const char* const kEnginesNotBuilt =
#if !QUELVORAN_BENCH_HAVE_LZ4 && !QUELVORAN_BENCH_HAVE_ZSTD
    "lz4, zstd";
#elif !QUELVORAN_BENCH_HAVE_LZ4
    "lz4";
#elif !QUELVORAN_BENCH_HAVE_ZSTD
    "zstd";
#else
    "";
#endif
