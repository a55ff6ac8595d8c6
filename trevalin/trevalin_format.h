// The Trevalin stream layout, shared by the encoder and the decoder.
//
// A stream is items back to back with no header or end mark. The two low
// bits of an item's first byte are its tag: 0 opens a literal run whose count
// sits in bits 7-3; 1, 2 or 3 is a match token of that many bytes, read as a
// little-endian value whose bit 2 selects a 16-byte match (else 8 bytes) and
// whose bits 3 and up hold the distance back from the decoded end.
#pragma once

#include <cstdint>

#include "common/literal_runs.h"

inline constexpr uint32_t kTrevalinTagMask = 3;
inline constexpr uint32_t kTrevalinLongMatchBit = 4;
inline constexpr uint32_t kTrevalinDistanceShift = 3;
inline constexpr uint32_t kTrevalinCountShift = 3;

inline constexpr uint32_t kTrevalinMaxRunCount = 31;
inline constexpr uint32_t kTrevalinShortMatchBytes = 8;
inline constexpr uint32_t kTrevalinLongMatchBytes = 16;

// The largest distance each token size can hold: 5, 13 and 21 distance bits.
inline constexpr uint32_t trevalin_max_distance(uint32_t token_bytes) {
  return (1u << (8 * token_bytes - kTrevalinDistanceShift)) - 1;
}

static_assert(trevalin_max_distance(1) == 31);
static_assert(trevalin_max_distance(2) == 8191);
static_assert(trevalin_max_distance(3) == 2097151);

// The value whose token_bytes low-order bytes form the token.
inline constexpr uint32_t trevalin_token_value(uint32_t token_bytes, uint32_t distance, uint32_t length) {
  return (distance << kTrevalinDistanceShift) | (length == kTrevalinLongMatchBytes ? kTrevalinLongMatchBit : 0) |
         token_bytes;
}

static_assert(kTrevalinMaxRunCount == kLiteralRunMaxCount && kTrevalinCountShift == kLiteralRunCountShift);
