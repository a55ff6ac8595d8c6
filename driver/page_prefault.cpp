#include "driver/page_prefault.h"

#include <algorithm>

#include "common/buffer_layout.h"

namespace {

// The smallest page size the platform uses; one write per this many bytes
// reaches every page, and larger pages are merely touched more than once.
constexpr uint64_t kPageBytes = 4096;

}  // namespace

uint64_t reachable_output_bytes(uint64_t decoded_length) {
  return std::min<uint64_t>(std::min<uint64_t>(decoded_length, kDecompressOutputBytes) + kSlackBytes,
                            kDecompressOutputBytes);
}

void prefault_pages(uint8_t* buffer, uint64_t bytes) {
  // Volatile stores: nothing reads these zeros before the decoder overwrites
  // them, and the compiler must not drop them for that reason.
  volatile uint8_t* const pages = buffer;
  for (uint64_t offset = 0; offset < bytes; offset += kPageBytes) pages[offset] = 0;
  if (bytes != 0) pages[bytes - 1] = 0;
}
