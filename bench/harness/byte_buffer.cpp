/*
 * Hands out zeroed, page-aligned memory whose recorded size is the one asked for, not the rounded
 * one.
 */
#include "bench/harness/byte_buffer.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint64_t kPageBytes = 4096;

}  // namespace

ByteBuffer allocate_buffer(uint64_t size) {
  // aligned_alloc wants a whole number of pages.
  const uint64_t rounded = (size + kPageBytes - 1) / kPageBytes * kPageBytes;
  // 5000 bytes round up to 8192; size 0 still gets one page, so null can only mean failure.
  void* memory = std::aligned_alloc(kPageBytes, rounded == 0 ? kPageBytes : rounded);
  if (memory == nullptr) {
    std::printf("Quelvoran: no memory for %llu bytes.\n", static_cast<unsigned long long>(size));
    std::exit(13);
  }
  std::memset(memory, 0, rounded == 0 ? kPageBytes : rounded);
  return {std::unique_ptr<uint8_t, FreeBytes>(static_cast<uint8_t*>(memory)), size};
}
