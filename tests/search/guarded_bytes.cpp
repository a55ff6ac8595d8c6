/*
 * Copies bytes into a private mapping with an unreadable page on either side, flush against the
 * one the edge selects. The copy has to precede the mprotect calls, which take away write access.
 * A refused mapping or protection aborts, so no test runs without its guards.
 */
#include "guarded_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

GuardedBytes::GuardedBytes(const uint8_t* bytes, size_t size, Edge edge) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t data_pages = (size + page - 1) / page;
  // One unreadable page on each side of the data pages.
  mapping_size_ = (data_pages + 2) * page;
  mapping_ = mmap(nullptr, mapping_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) std::abort();
  uint8_t* const first_data_page = static_cast<uint8_t*>(mapping_) + page;
  // With 4096-byte pages, 100 bytes start at offset 3996 of the data page for kEnd and at 0 for
  // kStart.
  uint8_t* const start =
      edge == Edge::kStart ? first_data_page : first_data_page + data_pages * page - size;
  if (size != 0) std::memcpy(start, bytes, size);
  // The data itself is read-only too: a search writes nothing.
  if (data_pages != 0 && mprotect(first_data_page, data_pages * page, PROT_READ) != 0) std::abort();
  if (mprotect(mapping_, page, PROT_NONE) != 0) std::abort();
  if (mprotect(first_data_page + data_pages * page, page, PROT_NONE) != 0) std::abort();
  data_ = start;
}

GuardedBytes::~GuardedBytes() { munmap(mapping_, mapping_size_); }
