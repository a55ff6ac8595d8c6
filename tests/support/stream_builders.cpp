/*
 * Small builders return byte vectors by value, so literal runs, tokens and raw data can be nested
 * in join to form a whole stream.
 */
#include "tests/support/stream_builders.h"

#include <algorithm>
#include <cassert>

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes repeated(const Bytes& part, size_t times) {
  Bytes all;
  all.reserve(part.size() * times);
  for (size_t i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes distinct_bytes(uint32_t first, uint32_t count) {
  assert(first + count <= 256);
  Bytes all(count);
  for (uint32_t i = 0; i < count; ++i) all[i] = static_cast<uint8_t>(first + i);
  return all;
}

Bytes literal_run(const Bytes& bytes) {
  assert(bytes.size() <= 31);
  // Sized once and filled: GCC 12 at -O3 takes an insert into a one-byte
  // vector for an overflow (-Warray-bounds) where there is none.
  Bytes run(1 + bytes.size());
  // The count fills the upper five bits, hence the limit of 31; three bytes give 0x18. The low two
  // bits stay zero, whereas in a Trevalin token they hold its size, 1 to 3.
  run[0] = static_cast<uint8_t>(bytes.size() << 3);
  std::copy(bytes.begin(), bytes.end(), run.begin() + 1);
  return run;
}

Bytes literal_run(std::string_view text) { return literal_run(bytes_of(text)); }

Bytes trevalin_token(uint32_t token_bytes, uint32_t distance, uint32_t length) {
  assert(token_bytes >= 1 && token_bytes <= 3 && (length == 8 || length == 16));
  // For (1, 10, 8) this is 80 | 0 | 1 = 0x51. Distance bits that don't fit in token_bytes are
  // dropped without a check: one byte holds distances up to 31.
  const uint32_t value = (distance << 3) | (length == 16 ? 4u : 0u) | token_bytes;
  Bytes token;
  for (uint32_t i = 0; i < token_bytes; ++i) token.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return token;
}

Bytes morsquet_token(uint32_t distance) {
  // Distance 300 gives 0x2C, 0x01; bits above the sixteenth are lost.
  return {static_cast<uint8_t>(distance), static_cast<uint8_t>(distance >> 8)};
}
