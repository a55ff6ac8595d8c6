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

Bytes shared_prefix_input(size_t size, uint32_t seed) {
  const Bytes prefix = random_input(8, seed);
  std::vector<Bytes> tails;
  Bytes bytes;
  bytes.reserve(size + 64);
  while (bytes.size() < size) {
    const uint32_t r = next_random(seed);
    bytes.insert(bytes.end(), prefix.begin(), prefix.end());
    // Mostly a fresh tail; now and then one used before, so that some
    // 16-byte keys recur far apart among thousands that share their first 8.
    if (tails.empty() || r % 5 != 0) {
      tails.push_back(random_input(8, next_random(seed)));
      bytes.insert(bytes.end(), tails.back().begin(), tails.back().end());
    } else {
      const Bytes& tail = tails[(r >> 8) % tails.size()];
      bytes.insert(bytes.end(), tail.begin(), tail.end());
    }
    // A gap of 0 to 40 bytes: the prefix recurs at every distance.
    const Bytes gap = random_input((r >> 16) % 41, r);
    bytes.insert(bytes.end(), gap.begin(), gap.end());
  }
  bytes.resize(size);
  return bytes;
}

Bytes shared_hash_bits_input(size_t size, uint32_t seed) {
  // Keys that differ only in a few bits, in their high, low or middle bytes:
  // a weak hash sends them all to a few slots.
  std::vector<uint64_t> keys;
  for (uint64_t i = 0; i < 4096; ++i) {
    keys.push_back(0x0123456789ABCDEFull ^ (i << 52));
    keys.push_back(0x0123456789ABCDEFull ^ i);
    keys.push_back(0x0123456789ABCDEFull ^ (i << 26));
  }
  Bytes bytes;
  bytes.reserve(size + 8);
  while (bytes.size() < size) {
    const uint32_t r = next_random(seed);
    // Most keys new, the rest repeats from anywhere before.
    const uint64_t key = keys[r % 8 < 5 ? (bytes.size() / 8) % keys.size() : (r >> 8) % keys.size()];
    for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<uint8_t>(key >> (8 * b)));
    // Now and then one odd byte, so that keys sit at every residue mod 8.
    if (r % 7 == 0) bytes.push_back(static_cast<uint8_t>(r >> 24));
  }
  bytes.resize(size);
  return bytes;
}

Bytes sliding_window_input(size_t size, uint32_t window, uint32_t seed) {
  Bytes bytes = random_input(size, seed);
  // Blocks copied from exactly the window's reach, one byte within it and
  // one byte past it, and copied again and again, so that keys leave the
  // window while later copies of them stay.
  uint32_t r = seed;
  for (size_t to = window + 64; to + 64 < size; to += 997 + next_random(r) % 3000) {
    const size_t reach = window - 1 + next_random(r) % 3;
    plant_copy(bytes, to - reach, to, 24);
  }
  return bytes;
}
