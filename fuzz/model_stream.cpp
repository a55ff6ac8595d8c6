#include "fuzz/model_stream.h"

#include <cstddef>
#include <cstring>

void model_write_literal(ModelStreamWriter& writer, uint8_t byte) {
  if (writer.run_count == 31) {
    model_close_run(writer);
    ++writer.full_runs;
  }
  if (writer.run_count == 0) {
    writer.run_header = writer.bytes.size();
    writer.bytes.push_back(0);
  }
  writer.bytes.push_back(byte);
  ++writer.run_count;
}

void model_close_run(ModelStreamWriter& writer) {
  if (writer.run_count == 0) return;
  writer.bytes[writer.run_header] = static_cast<uint8_t>(writer.run_count << 3);
  writer.run_count = 0;
}

void model_write_token(ModelStreamWriter& writer, uint32_t value, uint32_t token_size) {
  model_close_run(writer);
  for (uint32_t i = 0; i < token_size; ++i) writer.bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

const uint8_t* model_leftmost_copy(const uint8_t* from, const uint8_t* current, uint32_t n,
                                   bool (*accept)(uint32_t distance)) {
  if (current - from < static_cast<ptrdiff_t>(n)) return nullptr;
  const uint8_t* const last = current - n;
  const uint8_t* candidate = from;
  // memchr to the next candidate that starts with the right byte keeps the
  // naive scan cheap enough to run on every fuzz input.
  while (candidate <= last) {
    const void* hit = std::memchr(candidate, current[0], static_cast<size_t>(last - candidate) + 1);
    if (hit == nullptr) return nullptr;
    candidate = static_cast<const uint8_t*>(hit);
    if (std::memcmp(candidate, current, n) == 0 && accept(static_cast<uint32_t>(current - candidate))) {
      return candidate;
    }
    ++candidate;
  }
  return nullptr;
}
