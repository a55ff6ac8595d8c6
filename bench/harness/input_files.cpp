/*
 * Loads a file into memory with slack behind it, and shortens paths to labels.
 */
#include "bench/harness/input_files.h"

#include <cstdio>
#include <cstring>

#include "common/buffer_layout.h"

std::optional<ByteBuffer> read_input_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::optional<ByteBuffer> bytes;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long length = std::ftell(file);
    if (length >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
      const size_t size = static_cast<size_t>(length);
      ByteBuffer buffer = allocate_buffer(size + kSlackBytes);
      // A short read leaves bytes unset, so the caller never gets part of a file; an empty file
      // passes as 0 == 0 and yields the slack alone.
      if (std::fread(buffer.data(), 1, size, file) == size) bytes = std::move(buffer);
    }
  }
  std::fclose(file);
  return bytes;
}

// Only '/' separates: "a/b.txt" gives "b.txt", and a path without one is returned whole.
std::string file_label(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
