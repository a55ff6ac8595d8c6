// The literal run both formats share: a header byte with the count, 1 to 31
// as the encoders write it, in bits 7-3 and zeros in bits 2-0, then that
// many bytes copied verbatim.
#pragma once

#include <cstdint>
#include <cstring>

inline constexpr uint32_t kLiteralRunMaxCount = 31;
inline constexpr uint32_t kLiteralRunCountShift = 3;

// Writes literals[0, count) at output + out as runs of 31 and a last one of
// the rest, as an encoder's literal steps between two matches leave them;
// returns the new out. A run of 31 that a further literal follows is full
// and counted in full_runs; the last run, even at 31, is closed by what
// comes next and is not.
inline uint32_t put_literal_runs(const uint8_t* literals, uint32_t count, uint8_t* output, uint32_t out,
                                 uint32_t& full_runs) {
  if (count == 0) return out;
  const uint32_t full = (count - 1) / kLiteralRunMaxCount;
  full_runs += full;
  for (uint32_t r = 0; r < full; ++r) {
    output[out] = static_cast<uint8_t>(kLiteralRunMaxCount << kLiteralRunCountShift);
    std::memcpy(output + out + 1, literals, kLiteralRunMaxCount);
    out += 1 + kLiteralRunMaxCount;
    literals += kLiteralRunMaxCount;
  }
  const uint32_t rest = count - full * kLiteralRunMaxCount;
  output[out] = static_cast<uint8_t>(rest << kLiteralRunCountShift);
  std::memcpy(output + out + 1, literals, rest);
  return out + 1 + rest;
}
