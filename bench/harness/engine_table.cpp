#include "bench/harness/engine_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/buffer_layout.h"
#include "common/codec.h"
#include "driver/huge_page_memory.h"
#include "driver/progress_meter.h"
#include "morsquet/morsquet.h"
#include "quelvoran/quelvoran.hpp"
#include "trevalin/trevalin.h"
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

}  // namespace

std::span<const Engine> all_engines() { return kEngines; }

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
