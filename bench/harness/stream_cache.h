// Streams kept on disk between runs, so the decode speed of a large file can
// be measured again without waiting hours for its encode. A stream is stored
// as it stands, so the programs can decode it too, with its encode time in a
// text file beside it. The key holds the file's name and the size and a hash
// of the bytes encoded: a changed input never finds an old stream, and the
// round trip checks every stream that is found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/harness/byte_buffer.h"

// 64-bit FNV-1a over the bytes.
uint64_t fnv1a_hash(const uint8_t* bytes, uint64_t size);

// The path a stream is kept under: DIR/<file>.<bytes>.<hash>.<engine>.Quelvoran
std::string cache_stream_path(const std::string& cache_dir, const std::string& file_label, uint64_t input_bytes,
                              uint64_t input_hash, const char* cache_tag);

struct CachedStream {
  ByteBuffer bytes;  // the stream, plus kSlackBytes zero bytes
  uint64_t stream_bytes;
  double encode_seconds;  // as measured when the stream was made
};

// The stream stored under path, if both it and its time are there.
std::optional<CachedStream> load_cached_stream(const std::string& path);

// Stores a stream and its encode time; false if either could not be written.
// Neither file is left half-written.
bool store_cached_stream(const std::string& path, const uint8_t* stream, uint64_t stream_bytes,
                         double encode_seconds);

// Makes cache_dir ready before any work: creates it, and the folders above
// it, when missing. False when it cannot be created or is not a folder.
bool prepare_cache_directory(const std::string& cache_dir);
