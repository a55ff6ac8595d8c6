#include "driver/huge_page_memory.h"

#include <sys/mman.h>

namespace {

// The huge page size of x86-64 and of most arm64 systems. Elsewhere the
// alignment is merely larger than needed.
constexpr uint64_t kHugePageBytes = uint64_t{2} << 20;

uint64_t whole_huge_pages(uint64_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }

}  // namespace

uint8_t* allocate_huge_page_memory(uint64_t bytes) {
  // Whole huge pages: the kernel maps a huge page only where the range
  // covers it entirely.
  const uint64_t rounded = whole_huge_pages(bytes);
  // One huge page more than asked for, so that a huge-page boundary lies in
  // the first; the parts before it and after the rounded size go back.
  const uint64_t mapped = rounded + kHugePageBytes;
  if (bytes == 0 || mapped < rounded) return nullptr;
  void* const mapping = mmap(nullptr, static_cast<size_t>(mapped), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                             -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapping);
  const uintptr_t aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  if (aligned > start) (void)munmap(mapping, aligned - start);
  const uintptr_t end = start + mapped;
  if (end > aligned + rounded) (void)munmap(reinterpret_cast<void*>(aligned + rounded), end - (aligned + rounded));
  // A refusal (no transparent huge pages, or a kernel without them) leaves
  // ordinary pages, which are correct, only slower.
  (void)madvise(reinterpret_cast<void*>(aligned), static_cast<size_t>(rounded), MADV_HUGEPAGE);
  return reinterpret_cast<uint8_t*>(aligned);
}

void release_huge_page_memory(uint8_t* memory, uint64_t bytes) {
  if (memory != nullptr) (void)munmap(memory, static_cast<size_t>(whole_huge_pages(bytes)));
}
