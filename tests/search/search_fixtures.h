// Haystacks of the kinds that stress an exact search, and the plain
// left-to-right scans every search must agree with.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

enum class HaystackKind { kRandom, kZeros, kText, kPeriod8, kPeriod16, kTwoLetters };

inline constexpr HaystackKind kAllHaystackKinds[] = {
    HaystackKind::kRandom,  HaystackKind::kZeros,     HaystackKind::kText,
    HaystackKind::kPeriod8, HaystackKind::kPeriod16, HaystackKind::kTwoLetters};

const char* haystack_kind_name(HaystackKind kind);

// Deterministic for a given seed. kTwoLetters holds many 8-byte repeats and
// few 16-byte ones; kText repeats words at irregular distances.
std::vector<uint8_t> make_haystack(HaystackKind kind, uint32_t size, uint32_t seed);

// Candidate counts around the block width of the vector paths, and a few long
// ones that take many blocks and an overlapping last block.
inline constexpr uint32_t kCandidateCounts[] = {0,  1,  2,  7,  8,  9,  15,  16,  17,  23,  24,
                                                31, 32, 33, 39, 40, 47, 48,  63,  64,  65,  71,
                                                95, 96, 97, 127, 128, 129, 255, 256, 257, 1000, 4133};

using Needle = std::array<uint8_t, 16>;

// Needles for a haystack whose candidate starts are i < count: copies of the
// bytes at starts near both ends of the range and at the edges of 32-start
// blocks (bytes past the haystack filled at random), a few of them with one
// byte changed (first, middle or last of either length), and random bytes.
std::vector<Needle> make_needles(const std::vector<uint8_t>& haystack, uint32_t count,
                                 uint32_t seed);

// The leftmost start i < count at which needle[0, n) occurs, or kNoOccurrence.
uint32_t plain_leftmost(const uint8_t* haystack, uint32_t count, const uint8_t* needle,
                        uint32_t n);

// As plain_leftmost for n = 8, passing over starts i with distance_base - i a
// multiple of 8.
uint32_t plain_leftmost_skipping_multiples_of_8(const uint8_t* haystack, uint32_t count,
                                                const uint8_t* needle, uint32_t distance_base);
