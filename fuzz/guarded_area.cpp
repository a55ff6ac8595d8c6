/*
 * Reserves one address range with no access, opens only its middle to reads and writes, and hands
 * out buffers pushed against the end of that middle. Creation poisons the whole middle. Each
 * placement then moves the start of the readable part, kept in placed, so an area has one live
 * buffer at a time and a new one overlaps the last.
 */
#include "fuzz/guarded_area.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <sanitizer/asan_interface.h>

namespace {

size_t round_up_to_pages(size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Zero stays zero, so a leading guard of 0 bytes maps none.
  return (bytes + page - 1) / page * page;
}

}  // namespace

GuardedArea guarded_area_create(size_t capacity, size_t leading_guard_bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t usable = round_up_to_pages(capacity);
  const size_t leading = round_up_to_pages(leading_guard_bytes);
  const size_t total = leading + usable + page;
  void* mapping = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) {
    std::perror("guarded_area_create: mmap");
    std::abort();
  }
  uint8_t* base = static_cast<uint8_t*>(mapping);
  if (mprotect(base + leading, usable, PROT_READ | PROT_WRITE) != 0) {
    std::perror("guarded_area_create: mprotect");
    std::abort();
  }
  // placed starts at usable_end, which matches an area with every byte still poisoned.
  GuardedArea area{base + leading, base + leading + usable, base + leading + usable};
  mark_unreadable(area.usable_begin, usable);
  return area;
}

uint8_t* guarded_area_place(GuardedArea& area, size_t size) {
  if (size > static_cast<size_t>(area.usable_end - area.usable_begin)) {
    std::fprintf(stderr, "guarded_area_place: %zu bytes do not fit\n", size);
    std::abort();
  }
  // Placing 100 bytes and then 40 moves the start up by 60, and those 60 are poisoned again; a
  // larger buffer only unpoisons.
  uint8_t* begin = area.usable_end - size;
  // Only the stretch between the previous and the new start changes state,
  // so placing a buffer costs nothing like a sweep of the whole area.
  if (begin > area.placed) mark_unreadable(area.placed, static_cast<size_t>(begin - area.placed));
  mark_readable(begin, size);
  area.placed = begin;
  return begin;
}

void mark_unreadable(const uint8_t* begin, size_t size) {
  ASAN_POISON_MEMORY_REGION(begin, size);
  (void)begin;
  (void)size;
}

void mark_readable(const uint8_t* begin, size_t size) {
  ASAN_UNPOISON_MEMORY_REGION(begin, size);
  (void)begin;
  (void)size;
}
