// bigram_search: exact leftmost substring search for 8- and 16-byte needles.
//
// The encoders look up the bytes at their current position in a stretch of
// the window behind it and need the leftmost earlier copy, or proof that
// there is none. Instead of hashing, this search keeps a 64 KiB table with one
// flag per byte-pair value (two adjacent bytes read as a little-endian 16-bit
// number) and sets the flags of the n - 1 pairs that occur in the needle.
//
// At a candidate start i the search first looks at the pair at i + n - 2, the
// last two bytes of the candidate. If the needle holds no such pair, then no
// occurrence can start at i, i + 1, ..., i + n - 2: each of them would have
// that pair somewhere at needle offsets n - 2 down to 0. The next possible
// start is i + n - 1. In the same way an absent pair at i + n - 4 rules out
// starts i ... i + n - 4, so the search moves on to i + n - 3. Neither skip
// passes over a possible occurrence, so the first candidate that survives the
// filter, the first-word test and the full compare is the leftmost one: the
// same answer as a naive left-to-right scan.
//
// Contract: returns the leftmost occurrence, or kNoOccurrence; reads nothing
// outside haystack[0, haystack_length) and needle[0, n); allocates nothing.
#include "search/bigram_search.h"

#include <cstring>

#include "common/invariant.h"
#include "common/load_store.h"

uint32_t bigram_search(const uint8_t* haystack, uint32_t haystack_length,
                       const uint8_t* needle, uint32_t n) {
  QUELVORAN_REQUIRE(n == 8 || n == 16);
  if (n > haystack_length) return kNoOccurrence;

  const uint32_t first_word = load32(needle);

  uint8_t pair_seen[65536];
  std::memset(pair_seen, 0, sizeof pair_seen);
  for (uint32_t j = 0; j + 1 < n; ++j) pair_seen[load16(needle + j)] = 1;

  const uint32_t last_start = haystack_length - n;
  uint32_t i = 0;
  while (i <= last_start) {
    const uint8_t* candidate = haystack + i;
    if (!pair_seen[load16(candidate + n - 2)]) {
      i += n - 1;
      continue;
    }
    if (!pair_seen[load16(candidate + n - 4)]) {
      i += n - 3;
      continue;
    }
    if (load32(candidate) != first_word) {
      ++i;
      continue;
    }
    // Compare in 4-byte groups from the end: the first word already matched,
    // and a mismatch is likeliest far from it.
    bool equal = true;
    for (uint32_t group = n; group >= 4; group -= 4) {
      if (load32(candidate + group - 4) != load32(needle + group - 4)) {
        equal = false;
        break;
      }
    }
    if (equal) return i;
    ++i;
  }
  return kNoOccurrence;
}
