/*
 * Each buffer is laid out backwards from its end: whole pages are mapped, the last one loses all
 * access, and data is placed size bytes before it. The struct therefore keeps the mapping's own
 * start and length for the release.
 */
#include "tests/support/guarded_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/buffer_layout.h"

GuardedBuffer guarded_buffer_create(size_t size, uint8_t fill) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounds up: with 4096-byte pages, size 5000 takes 2 usable pages and data starts 3192 bytes
  // into the mapping; size 0 maps the guard page alone.
  const size_t usable_pages = (size + page - 1) / page;
  const size_t mapping_bytes = (usable_pages + 1) * page;
  void* mapping = mmap(nullptr, mapping_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    std::perror("guarded_buffer_create: mmap");
    std::abort();
  }
  uint8_t* guard = static_cast<uint8_t*>(mapping) + usable_pages * page;
  if (mprotect(guard, page, PROT_NONE) != 0) {
    std::perror("guarded_buffer_create: mprotect");
    std::abort();
  }
  uint8_t* data = guard - size;
  std::memset(data, fill, size);
  return {data, size, mapping, mapping_bytes};
}

void guarded_buffer_release(GuardedBuffer& buffer) {
  if (buffer.mapping != nullptr) munmap(buffer.mapping, buffer.mapping_bytes);
  // Clearing the fields makes a second release of the same struct do nothing.
  buffer = {nullptr, 0, nullptr, 0};
}

GuardedBuffer guarded_input(const Bytes& bytes, uint8_t fill) {
  GuardedBuffer buffer = guarded_buffer_create(bytes.size() + kSlackBytes, fill);
  if (!bytes.empty()) std::memcpy(buffer.data, bytes.data(), bytes.size());
  return buffer;
}

GuardedBuffer guarded_output(uint32_t output_limit) {
  return guarded_buffer_create(size_t{output_limit} + kSlackBytes);
}
