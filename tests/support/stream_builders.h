// Builders that let a test spell out the stream bytes it means:
// join({literal_run("abc"), trevalin_token(1, 10, 8)}).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(std::string_view text);
Bytes join(std::initializer_list<Bytes> parts);
Bytes repeated(const Bytes& part, size_t times);

// count distinct byte values first, first + 1, ...: data with no repeats.
// REQUIRES: first + count <= 256.
Bytes distinct_bytes(uint32_t first, uint32_t count);

// Header (count << 3) followed by the bytes; shared by both formats.
// REQUIRES: at most 31 bytes.
Bytes literal_run(const Bytes& bytes);
Bytes literal_run(std::string_view text);

// The token_bytes low-order bytes of (distance << 3) | (4 if 16 bytes) | token_bytes.
Bytes trevalin_token(uint32_t token_bytes, uint32_t distance, uint32_t length);

// The distance as two little-endian bytes.
Bytes morsquet_token(uint32_t distance);
