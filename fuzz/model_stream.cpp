#include "fuzz/model_stream.h"

#include <string.h>

#include <cstddef>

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

const uint8_t* model_leftmost_copy(const uint8_t* from, const uint8_t* current, uint32_t n) {
  // memmem runs in linear time whatever the data, so an input built to
  // defeat a naive scan costs the model no more than any other.
  return static_cast<const uint8_t*>(memmem(from, static_cast<size_t>(current - from), current, n));
}
