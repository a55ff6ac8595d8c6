// Unaligned little-endian loads and stores, the byte order of both streams
// on any host. memcpy keeps them free of aliasing and alignment faults;
// compilers turn each into one instruction, and on a big-endian host into
// one more for the byte swap.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

inline constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;
static_assert(kHostIsLittleEndian || std::endian::native == std::endian::big, "mixed-endian hosts are not supported");

inline uint16_t little_endian16(uint16_t v) { return kHostIsLittleEndian ? v : __builtin_bswap16(v); }
inline uint32_t little_endian32(uint32_t v) { return kHostIsLittleEndian ? v : __builtin_bswap32(v); }
inline uint64_t little_endian64(uint64_t v) { return kHostIsLittleEndian ? v : __builtin_bswap64(v); }

inline uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return little_endian16(v);
}

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return little_endian32(v);
}

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return little_endian64(v);
}

inline void store16(uint8_t* p, uint16_t v) {
  v = little_endian16(v);
  std::memcpy(p, &v, sizeof v);
}
inline void store32(uint8_t* p, uint32_t v) {
  v = little_endian32(v);
  std::memcpy(p, &v, sizeof v);
}
inline void store64(uint8_t* p, uint64_t v) {
  v = little_endian64(v);
  std::memcpy(p, &v, sizeof v);
}
