// Buffers whose last byte sits right before an unreadable, unwritable page,
// so that a codec reading or writing even one byte too far crashes at once
// instead of passing silently.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tests/support/stream_builders.h"

struct GuardedBuffer {
  uint8_t* data;   // data[size] is the first byte of the guard page
  size_t size;
  void* mapping;   // what guarded_buffer_release unmaps
  size_t mapping_bytes;
};

// Maps size usable bytes (any size, 0 included) ending at a guard page; the
// content starts as fill. Aborts if the mapping fails.
GuardedBuffer guarded_buffer_create(size_t size, uint8_t fill = 0xFF);
void guarded_buffer_release(GuardedBuffer& buffer);

// The codecs' input layout: bytes followed by exactly kSlackBytes of slack
// (filled with fill) and then the guard page.
GuardedBuffer guarded_input(const Bytes& bytes, uint8_t fill = 0xFF);

// A decoder's output for a limit: output_limit + kSlackBytes bytes.
GuardedBuffer guarded_output(uint32_t output_limit);

// Releases the buffer when the scope ends, for tests that may stop early.
struct ScopedGuardedBuffer {
  explicit ScopedGuardedBuffer(GuardedBuffer held) : buffer(held) {}
  ~ScopedGuardedBuffer() { guarded_buffer_release(buffer); }
  ScopedGuardedBuffer(const ScopedGuardedBuffer&) = delete;
  ScopedGuardedBuffer& operator=(const ScopedGuardedBuffer&) = delete;
  GuardedBuffer buffer;
};
