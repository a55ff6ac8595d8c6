// What the encoders' exact indexes share: the workspace layout helpers
// (every part on a cache line), the per-run hash seed, the seeded key hash
// and key comparison, and the look-ahead constants of a finder that hashes
// the positions to come. Morsquet's window index
// (morsquet/morsquet_window_index.h) and Trevalin's first-occurrence and
// chunk finders (trevalin/) build on them.
//
// Keys are always compared byte for byte in the input (the hash only picks
// the slot), so an answer is a left-to-right scan's, never a near miss.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/load_store.h"

// Workspace layout: each part on a cache line.
inline constexpr size_t kMatchIndexAlign = 64;

inline constexpr size_t match_index_round_up(size_t bytes) {
  return (bytes + kMatchIndexAlign - 1) / kMatchIndexAlign * kMatchIndexAlign;
}

// The first cache-line boundary at or after memory: each part of a workspace
// reserves kMatchIndexAlign bytes more than it needs for this.
inline uint8_t* match_index_aligned(uint8_t* memory) {
  return memory + (kMatchIndexAlign - reinterpret_cast<uintptr_t>(memory) % kMatchIndexAlign) % kMatchIndexAlign;
}

// Invertible (xor-shifts and odd multipliers): spreads the workspace address
// into a seed.
inline uint64_t match_mix64(uint64_t x) {
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ull;
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ull;
  x ^= x >> 32;
  return x;
}

// The hash seed of a table in workspace: it comes from where the workspace
// lies, which the system places anew on every run, so no input can be built
// to make its keys share slots. The streams never depend on it, only the
// slots do.
inline uint64_t match_index_seed(const uint8_t* workspace) {
  return match_mix64(reinterpret_cast<uintptr_t>(workspace) ^ 0x9E3779B97F4A7C15ull);
}

// The seeded hash of 8 bytes already loaded, which match_key_hash below
// applies to keys in the input: a bijection of the key (an xor and an odd
// multiplier), so distinct 8-byte keys never share all 64 bits.
inline uint64_t match_key8_hash(uint64_t key, uint64_t seed) { return (key ^ seed) * 0x9E3779B97F4A7C15ull; }

// The same for 16 bytes already loaded as their two halves.
inline uint64_t match_key16_hash(uint64_t key, uint64_t key2, uint64_t seed) {
  return (match_key8_hash(key, seed) + key2) * 0xD6E8FEB86659FD93ull;
}

// One multiplication by an odd constant: the slot is the product's top bits,
// which every key bit reaches. seed: fixed for one index, so that within it
// equal keys hash alike; it differs from run to run, so no input can be
// built to make its keys share slots. One multiplication, not a full 64-bit
// mixer: the mixer's latency sits on every lookup's path (5-10% slower;
// quelvoran-bench --engines trevalin,morsquet).
template <uint32_t kKeyBytes>
inline uint64_t match_key_hash(const uint8_t* key, uint64_t seed) {
  if constexpr (kKeyBytes == 8) {
    return match_key8_hash(load64(key), seed);
  } else {
    return match_key16_hash(load64(key), load64(key + 8), seed);
  }
}

template <uint32_t kKeyBytes>
inline bool match_keys_equal(const uint8_t* a, const uint8_t* b) {
  if constexpr (kKeyBytes == 8) {
    return load64(a) == load64(b);
  } else {
    return ((load64(a) ^ load64(b)) | (load64(a + 8) ^ load64(b + 8))) == 0;
  }
}

// A finder that hashes the positions to come keeps the hashes of the last
// kMatchIndexHashRing of them, since each key is looked up several times
// within a few positions (prefetch, search, insert).
inline constexpr uint32_t kMatchIndexHashRing = 64;

// How many positions ahead of the search table slots are prefetched: far
// enough that a memory access is hidden behind the work on the positions
// before it, near enough that the hashes are still held when used.
inline constexpr uint32_t kMatchIndexPrefetchAhead = 32;
static_assert(kMatchIndexPrefetchAhead + 16 + 16 <= kMatchIndexHashRing,
              "a hash must outlive the jump of a 16-byte match past its insertion");
