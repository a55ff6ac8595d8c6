// Exact leftmost search of an 8- or 16-byte needle, filtered by a table of
// the needle's byte pairs. See bigram_search.cpp for how the filter works.
#pragma once

#include <cstdint>

inline constexpr uint32_t kNoOccurrence = UINT32_MAX;

// Returns the smallest i with 0 <= i <= haystack_length - n such that the n
// bytes at haystack + i equal the n bytes of needle, or kNoOccurrence.
// REQUIRES: n is 8 or 16. Reads nothing outside haystack[0, haystack_length)
// and needle[0, n). Allocates nothing; its pair table lives on the stack.
uint32_t bigram_search(const uint8_t* haystack, uint32_t haystack_length,
                       const uint8_t* needle, uint32_t n);
