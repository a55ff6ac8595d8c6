#include "driver/huge_page_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

// The huge page size of x86-64 and of most arm64 systems. Elsewhere the
// alignment is merely larger than needed.
constexpr uint64_t kHugePageBytes = uint64_t{2} << 20;

}  // namespace

uint8_t* allocate_huge_page_memory(uint64_t bytes) {
  // Whole huge pages: the kernel maps a huge page only where the range
  // covers it entirely.
  const uint64_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void* memory = nullptr;
  if (posix_memalign(&memory, kHugePageBytes, static_cast<size_t>(rounded)) != 0) return nullptr;
  // A refusal (no transparent huge pages, or a kernel without them) leaves
  // ordinary pages, which are correct, only slower.
  (void)madvise(memory, static_cast<size_t>(rounded), MADV_HUGEPAGE);
  return static_cast<uint8_t*>(memory);
}
