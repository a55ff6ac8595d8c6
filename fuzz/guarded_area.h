// Memory for the fuzzers whose edges fault: a stretch of pages with an
// unreadable mapping before and after it. A buffer placed in it ends exactly
// at the trailing guard, so one byte read or written past its end crashes at
// once, with or without a sanitizer. Bytes in front of a buffer that is
// shorter than the stretch are poisoned for AddressSanitizer; a buffer of the
// whole stretch starts right at the leading guard, which is made large enough
// that a back-reference of any distance the formats can express lands in it.
#pragma once

#include <cstddef>
#include <cstdint>

struct GuardedArea {
  uint8_t* usable_begin;  // first byte after the leading guard, page aligned
  uint8_t* usable_end;    // first byte of the trailing guard, page aligned
  uint8_t* placed;        // start of the buffer placed last; poisoned before it
};

// Maps capacity bytes (rounded up to whole pages) between two unreadable
// guards; leading_guard_bytes is rounded up likewise. Aborts when the system
// refuses the mapping: a fuzzer without its guards would prove nothing.
GuardedArea guarded_area_create(size_t capacity, size_t leading_guard_bytes);

// Returns a buffer of size bytes whose last byte touches the trailing guard.
// Its bytes keep whatever the area held; the caller fills what it relies on.
// REQUIRES: size <= usable_end - usable_begin.
uint8_t* guarded_area_place(GuardedArea& area, size_t size);

// Poisons or unpoisons a range for AddressSanitizer; no effect without it.
void mark_unreadable(const uint8_t* begin, size_t size);
void mark_readable(const uint8_t* begin, size_t size);
