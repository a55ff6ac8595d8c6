/*
 * Keeps each encoded stream as two files, the stream and its encode time, under a path derived
 * from the input's label, size and hash and the engine's tag. Loading and storing both work from
 * that path, and loading needs both files: anything less counts as a miss.
 */
#include "bench/harness/stream_cache.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "common/buffer_layout.h"
#include "driver/output_file.h"

namespace {

std::string seconds_path(const std::string& stream_path) { return stream_path + ".seconds"; }

}  // namespace

// The xor comes before the multiply; swapping them would change the hashes, and streams already
// stored would no longer be found.
uint64_t fnv1a_hash(const uint8_t* bytes, uint64_t size) {
  uint64_t hash = 14695981039346656037ull;
  for (uint64_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string cache_stream_path(const std::string& cache_dir, const std::string& file_label, uint64_t input_bytes,
                              uint64_t input_hash, const char* cache_tag) {
  char key[96];
  // Size 1000 and hash 0xab give ".1000.00000000000000ab."; the longest key, 20 digits, 16 hex
  // digits and three dots, is 39 characters.
  std::snprintf(key, sizeof key, ".%" PRIu64 ".%016" PRIx64 ".", input_bytes, input_hash);
  return cache_dir + "/" + file_label + key + cache_tag + ".Quelvoran";
}

std::optional<CachedStream> load_cached_stream(const std::string& path) {
  // The time is read first, so a miss here ends the load before a stream buffer is allocated.
  std::FILE* seconds_file = std::fopen(seconds_path(path).c_str(), "r");
  if (seconds_file == nullptr) return std::nullopt;
  double encode_seconds = 0.0;
  const bool has_seconds = std::fscanf(seconds_file, "%lf", &encode_seconds) == 1;
  std::fclose(seconds_file);
  if (!has_seconds) return std::nullopt;

  std::FILE* stream_file = std::fopen(path.c_str(), "rb");
  if (stream_file == nullptr) return std::nullopt;
  std::optional<CachedStream> cached;
  if (std::fseek(stream_file, 0, SEEK_END) == 0) {
    const long length = std::ftell(stream_file);
    if (length >= 0 && std::fseek(stream_file, 0, SEEK_SET) == 0) {
      const uint64_t stream_bytes = static_cast<uint64_t>(length);
      ByteBuffer bytes = allocate_buffer(stream_bytes + kSlackBytes);
      if (std::fread(bytes.data(), 1, stream_bytes, stream_file) == stream_bytes) {
        cached = CachedStream{std::move(bytes), stream_bytes, encode_seconds};
      }
    }
  }
  std::fclose(stream_file);
  return cached;
}

bool store_cached_stream(const std::string& path, const uint8_t* stream, uint64_t stream_bytes,
                         double encode_seconds) {
  // The length is passed on as 32 bits, so a longer stream is refused before either file is
  // written; the cast below would cut its size.
  if (stream_bytes > UINT32_MAX) return false;
  char seconds_text[64];
  const int length = std::snprintf(seconds_text, sizeof seconds_text, "%.6f\n", encode_seconds);
  // The time goes last: a stream without its time is never taken.
  return write_output_file(path, stream, static_cast<uint32_t>(stream_bytes), kBenchFilePermissions) &&
         write_output_file(seconds_path(path), reinterpret_cast<const uint8_t*>(seconds_text),
                           static_cast<uint32_t>(length), kBenchFilePermissions);
}

bool prepare_cache_directory(const std::string& cache_dir) {
  std::error_code error;
  // create_directories returns false for a folder that already exists, so its result is ignored
  // and is_directory decides. Passing error makes a filesystem failure come back as false instead
  // of an exception.
  std::filesystem::create_directories(cache_dir, error);
  return std::filesystem::is_directory(cache_dir, error);
}
