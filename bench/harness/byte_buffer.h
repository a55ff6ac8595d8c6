// Heap buffers for inputs, streams and decoded bytes. Each starts on a page
// boundary: where malloc puts a buffer depends on what was freed before, and
// a memcpy of the same bytes ran 10% slower or faster from one place to
// another, which is noise the side-by-side figures must not carry.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

struct FreeBytes {
  void operator()(uint8_t* bytes) const { std::free(bytes); }
};

struct ByteBuffer {
  std::unique_ptr<uint8_t, FreeBytes> memory;
  uint64_t size;  // usable bytes, slack included

  uint8_t* data() const { return memory.get(); }
};

// size zero bytes from a page boundary; exits with the harness's failure
// line when there is no memory.
ByteBuffer allocate_buffer(uint64_t size);
