// Exact leftmost search for the encoders, chosen once per process by what the
// processor offers: AVX2, else SSE2 (every x86-64 has it), else a portable
// path on bigram_search and plain loads. Every path returns the same offset
// for the same call; only the speed differs. See fast_search.cpp for how the
// vector filter works and why it never passes the leftmost occurrence.
//
// A "candidate count" is the number of start offsets the search may report:
// starts 0 .. count - 1. What the search may read follows from it: for an
// 8-byte needle, haystack[i, i + 8) for every candidate i; for a 16-byte one,
// haystack[i, i + 16). Nothing outside that is read, and nothing is allocated.
#pragma once

#include <cstdint>

#include "search/bigram_search.h"

enum class SearchPath : uint8_t { kPortable, kSse2, kAvx2 };

// A 16- or 8-byte occurrence; offset is kNoOccurrence and length 0 for none.
struct SearchHit {
  uint32_t offset;
  uint32_t length;
  friend bool operator==(SearchHit, SearchHit) = default;
};

// The contract of bigram_search: leftmost i <= haystack_length - n with the n
// needle bytes at haystack + i, or kNoOccurrence. REQUIRES: n is 8 or 16.
uint32_t fast_search(const uint8_t* haystack, uint32_t haystack_length,
                     const uint8_t* needle, uint32_t n);

// One scan for both Trevalin needles: the leftmost 16-byte occurrence among
// starts i < count16, else the leftmost 8-byte one among i < count8.
// REQUIRES: count16 <= count8. Reads needle[0, 16) (needle[0, 8) if count16 is 0).
SearchHit fast_search_16_or_8(const uint8_t* haystack, uint32_t count16, uint32_t count8,
                              const uint8_t* needle);

// Morsquet's search: the leftmost 8-byte occurrence among starts i < count
// whose distance, distance_base - i, is not a multiple of 8, else kNoOccurrence.
// distance_base is needle - haystack when the needle follows the haystack.
uint32_t fast_search_8_skipping_multiples_of_8(const uint8_t* haystack, uint32_t count,
                                               const uint8_t* needle, uint32_t distance_base);

// The path a fresh process uses: the fastest one this processor runs.
SearchPath best_search_path();
// True when this build has the path and this processor can run it.
bool search_path_available(SearchPath path);
// The path the searches above use now.
SearchPath active_search_path();
// Makes later searches use path (tests and benchmarks compare the paths).
// Returns false, and changes nothing, when the path is not available.
bool use_search_path(SearchPath path);
// "avx2", "sse2" or "portable".
const char* search_path_name(SearchPath path);
