// The engines the harness compares, one row of function pointers each. The
// outside libraries (LZ4, zstd) give rows only where the build found them;
// kEnginesNotBuilt names the ones it did not.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

// What a decoder wrapper returns for a stream it refuses.
inline constexpr uint64_t kEngineDamagedStream = UINT64_MAX;

// Writes the stream for input into output and returns its length.
// REQUIRES: input holds input_size bytes followed by kSlackBytes of slack;
// output holds compress_capacity(input_size) bytes. An engine that reports
// progress writes its lines to progress; the others ignore it.
using EngineCompress = uint64_t (*)(const uint8_t* input, uint64_t input_size, uint8_t* output,
                                    int level, std::FILE* progress);

// Decodes stream into output and returns the decoded length, or
// kEngineDamagedStream for a stream that is damaged or decodes to more than
// output_limit bytes. REQUIRES: stream holds stream_size bytes followed by
// kSlackBytes of slack; output holds output_limit + kSlackBytes bytes.
using EngineDecompress = uint64_t (*)(const uint8_t* stream, uint64_t stream_size, uint8_t* output,
                                      uint64_t output_limit);

// The output buffer compress needs for an input of input_size bytes.
using EngineCapacity = uint64_t (*)(uint64_t input_size);

// Readies what an engine's compress keeps between calls (the Quelvoran
// encoders' workspace) for an input of input_size bytes, untimed, before
// every timed encode: as the programs find it before their clock, resident
// and, as fresh pages are, all zero.
using EnginePrepare = void (*)(uint64_t input_size);

struct Engine {
  const char* name;       // as printed: "Trevalin", "lz4 1"
  const char* cache_tag;  // file-name safe: "trevalin", "lz4-1"
  int level;              // handed to compress; 0 where the engine has none
  EngineCompress compress;
  EngineDecompress decompress;
  EngineCapacity compress_capacity;
  uint64_t max_input_bytes;
  bool caches_streams;  // false where a stream costs nothing to remake (memcpy)
  EnginePrepare prepare = nullptr;  // none: the engine keeps nothing between calls
};

// Every engine row; after set_engine_threads(n), n > 0, also the rows of
// both codecs' threaded call and of zstd 1 and zstd 19 with n workers.
std::span<const Engine> all_engines();

// Adds the threaded rows for n threads (0: none). Call before all_engines.
void set_engine_threads(uint32_t n);

// Engines this build was made without, for the line that says so; empty
// once every engine the harness knows of is linked.
extern const char* const kEnginesNotBuilt;
