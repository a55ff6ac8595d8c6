// The encoders' searches on any haystack and needle: every dispatch path
// (portable, SSE2, AVX2, whichever this processor runs) and bigram_search
// must give a plain left-to-right scan's answer, reading nothing past the
// bytes their contract names, which end here against a guard page.
//
// Input: four control bytes, then the haystack. The needle is copied from
// the haystack at an offset the first two bytes pick, one byte of it
// flipped when the third says so, so that occurrences and near misses are
// common; the fourth trims the candidate counts and moves the distance base.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_target.h"
#include "fuzz/guarded_area.h"
#include "search/bigram_search.h"
#include "search/fast_search.h"

namespace {

constexpr size_t kMaxHaystack = 1u << 20;

uint32_t scan_search(const uint8_t* haystack, uint32_t length, const uint8_t* needle, uint32_t n) {
  for (uint32_t i = 0; i + n <= length; ++i) {
    if (std::memcmp(haystack + i, needle, n) == 0) return i;
  }
  return kNoOccurrence;
}

SearchHit scan_16_or_8(const uint8_t* haystack, uint32_t count16, uint32_t count8, const uint8_t* needle) {
  for (uint32_t i = 0; i < count16; ++i) {
    if (std::memcmp(haystack + i, needle, 16) == 0) return {i, 16};
  }
  for (uint32_t i = 0; i < count8; ++i) {
    if (std::memcmp(haystack + i, needle, 8) == 0) return {i, 8};
  }
  return {kNoOccurrence, 0};
}

uint32_t scan_skipping_multiples_of_8(const uint8_t* haystack, uint32_t count, const uint8_t* needle,
                                      uint32_t distance_base) {
  for (uint32_t i = 0; i < count; ++i) {
    if ((distance_base - i) % 8 != 0 && std::memcmp(haystack + i, needle, 8) == 0) return i;
  }
  return kNoOccurrence;
}

void expect(bool agrees, const char* search, SearchPath path, uint32_t got, uint32_t want) {
  if (agrees) return;
  std::fprintf(stderr, "%s on the %s path returned %u, a plain scan %u\n", search, search_path_name(path), got, want);
  std::abort();
}

GuardedArea& haystack_area() {
  static GuardedArea area = guarded_area_create(kMaxHaystack, 0);
  return area;
}

GuardedArea& needle_area() {
  static GuardedArea area = guarded_area_create(16, 0);
  return area;
}

// A copy of bytes[0, size) whose last byte touches the guard page.
const uint8_t* against_guard(GuardedArea& area, const uint8_t* bytes, size_t size) {
  uint8_t* copy = guarded_area_place(area, size);
  if (size > 0) std::memcpy(copy, bytes, size);
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size - 4 > kMaxHaystack) return 0;
  const uint8_t* const bytes = data + 4;
  const uint32_t length = static_cast<uint32_t>(size - 4);

  uint8_t needle_bytes[16] = {};
  if (length >= 16) {
    std::memcpy(needle_bytes, bytes + (data[0] | data[1] << 8) % (length - 15), 16);
  } else {
    std::memcpy(needle_bytes, bytes, length);
  }
  if (data[2] & 0x80) needle_bytes[data[2] & 15] ^= 1;

  // Candidate counts as the encoders pass them, less a trim: starts whose
  // n bytes lie inside the haystack.
  const uint32_t max8 = length >= 8 ? length - 7 : 0;
  const uint32_t max16 = length >= 16 ? length - 15 : 0;
  const uint32_t trim8 = data[3] & 7u;
  const uint32_t count8 = max8 > trim8 ? max8 - trim8 : 0;
  const uint32_t trim16 = (data[3] >> 3) & 3u;
  const uint32_t count16 = std::min(count8, max16 > trim16 ? max16 - trim16 : 0);
  const uint32_t distance_base = length + (data[3] >> 5);

  for (uint32_t n : {8u, 16u}) {
    const uint32_t want = scan_search(bytes, length, needle_bytes, n);
    const uint8_t* haystack = against_guard(haystack_area(), bytes, length);
    const uint8_t* needle = against_guard(needle_area(), needle_bytes, n);
    const uint32_t got = bigram_search(haystack, length, needle, n);
    expect(got == want, n == 8 ? "bigram_search, 8 bytes" : "bigram_search, 16 bytes", SearchPath::kPortable, got,
           want);
  }

  for (SearchPath path : {SearchPath::kPortable, SearchPath::kSse2, SearchPath::kAvx2}) {
    if (!use_search_path(path)) continue;
    for (uint32_t n : {8u, 16u}) {
      const uint32_t want = scan_search(bytes, length, needle_bytes, n);
      const uint8_t* haystack = against_guard(haystack_area(), bytes, length);
      const uint8_t* needle = against_guard(needle_area(), needle_bytes, n);
      const uint32_t got = fast_search(haystack, length, needle, n);
      expect(got == want, n == 8 ? "fast_search, 8 bytes" : "fast_search, 16 bytes", path, got, want);
    }
    {
      const SearchHit want = scan_16_or_8(bytes, count16, count8, needle_bytes);
      const uint32_t reach = std::max(count16 > 0 ? count16 + 15 : 0, count8 > 0 ? count8 + 7 : 0);
      const uint8_t* haystack = against_guard(haystack_area(), bytes, reach);
      const uint8_t* needle = against_guard(needle_area(), needle_bytes, count16 > 0 ? 16 : 8);
      const SearchHit got = fast_search_16_or_8(haystack, count16, count8, needle);
      expect(got == want, "fast_search_16_or_8 (offset)", path, got.offset, want.offset);
    }
    {
      const uint32_t want = scan_skipping_multiples_of_8(bytes, count8, needle_bytes, distance_base);
      const uint8_t* haystack = against_guard(haystack_area(), bytes, count8 > 0 ? count8 + 7 : 0);
      const uint8_t* needle = against_guard(needle_area(), needle_bytes, 8);
      const uint32_t got = fast_search_8_skipping_multiples_of_8(haystack, count8, needle, distance_base);
      expect(got == want, "fast_search_8_skipping_multiples_of_8", path, got, want);
    }
  }
  return 0;
}
