#include "tests/encoders/encoder_inputs.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

uint32_t next_random(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

Bytes random_input(size_t size, uint32_t seed) {
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(next_random(seed) >> 24);
  return bytes;
}

Bytes few_symbols_input(size_t size, uint32_t symbols, uint32_t seed) {
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((next_random(seed) >> 16) % symbols);
  return bytes;
}

Bytes text_input(size_t size, uint32_t seed) {
  std::vector<std::string> words;
  for (int w = 0; w < 400; ++w) {
    std::string word;
    const uint32_t length = 2 + next_random(seed) % 9;
    for (uint32_t c = 0; c < length; ++c) word.push_back(static_cast<char>('a' + next_random(seed) % 26));
    words.push_back(word);
  }
  Bytes bytes;
  bytes.reserve(size + 16);
  while (bytes.size() < size) {
    const uint32_t r = next_random(seed);
    if (r % 97 == 0) {
      bytes.push_back(static_cast<uint8_t>(r >> 24));
      continue;
    }
    // Frequent words are far more frequent than rare ones, as in prose.
    const uint32_t rank = (r >> 8) % 400;
    const std::string& word = words[rank * rank / 400];
    bytes.insert(bytes.end(), word.begin(), word.end());
    bytes.push_back(r % 13 == 0 ? '\n' : ' ');
  }
  bytes.resize(size);
  return bytes;
}

Bytes binary_input(size_t size, uint32_t seed) {
  Bytes bytes;
  bytes.reserve(size + 16);
  uint32_t counter = 0;
  while (bytes.size() < size) {
    const uint32_t r = next_random(seed);
    uint8_t record[16] = {};
    ++counter;
    for (int i = 0; i < 4; ++i) record[i] = static_cast<uint8_t>(counter >> (8 * i));
    record[4] = static_cast<uint8_t>(r % 7);
    record[6] = static_cast<uint8_t>((r >> 8) % 3 == 0 ? 0xFF : 0x01);
    if ((r >> 12) % 4 == 0) {
      for (int i = 8; i < 16; ++i) record[i] = static_cast<uint8_t>(next_random(seed) >> 24);
    } else {
      record[8] = static_cast<uint8_t>(r >> 24);
    }
    bytes.insert(bytes.end(), record, record + 16);
  }
  bytes.resize(size);
  return bytes;
}

Bytes periodic_input(size_t size, uint32_t period, uint32_t seed) {
  const Bytes block = random_input(period, seed);
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = block[i % period];
  return bytes;
}

Bytes sprinkled_input(size_t size, uint32_t period, uint32_t novel_count, uint32_t seed) {
  Bytes bytes = periodic_input(size, period, seed);
  for (uint32_t n = 0; n < novel_count; ++n) {
    const uint32_t r = next_random(seed);
    bytes[r % size] = static_cast<uint8_t>(next_random(seed) >> 24);
  }
  return bytes;
}

void plant_copy(Bytes& bytes, size_t from, size_t to, size_t count) {
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(from + count), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}
