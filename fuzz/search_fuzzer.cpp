// bigram_search on any haystack and needle must give a plain left-to-right
// scan's answer, reading nothing past the bytes its contract names, which end
// here against a guard page.
//
// Input: four control bytes, then the haystack. The needle is copied from
// the haystack at an offset the first two bytes pick, one byte of it
// flipped when the third says so, so that occurrences and near misses are
// common; the fourth is not used.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "fuzz/fuzz_target.h"
#include "fuzz/guarded_area.h"
#include "search/bigram_search.h"

namespace {

constexpr size_t kMaxHaystack = 1u << 20;

uint32_t scan_search(const uint8_t* haystack, uint32_t length, const uint8_t* needle, uint32_t n) {
  for (uint32_t i = 0; i + n <= length; ++i) {
    if (std::memcmp(haystack + i, needle, n) == 0) return i;
  }
  return kNoOccurrence;
}

void expect(bool agrees, const char* search, uint32_t got, uint32_t want) {
  if (agrees) return;
  std::fprintf(stderr, "%s returned %u, a plain scan %u\n", search, got, want);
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
    std::memcpy(needle_bytes, bytes + (uint32_t{data[0]} | uint32_t{data[1]} << 8) % (length - 15), 16);
  } else {
    std::memcpy(needle_bytes, bytes, length);
  }
  if (data[2] & 0x80) needle_bytes[data[2] & 15] ^= 1;

  for (uint32_t n : {8u, 16u}) {
    const uint32_t want = scan_search(bytes, length, needle_bytes, n);
    const uint8_t* haystack = against_guard(haystack_area(), bytes, length);
    const uint8_t* needle = against_guard(needle_area(), needle_bytes, n);
    const uint32_t got = bigram_search(haystack, length, needle, n);
    expect(got == want, n == 8 ? "bigram_search, 8 bytes" : "bigram_search, 16 bytes", got, want);
  }

  return 0;
}
