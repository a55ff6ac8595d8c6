// A copy of some bytes placed right against an unreadable page, so that a
// search reading one byte past the end (or, at kStart, one byte before the
// start) faults on the spot instead of passing by luck.
#pragma once

#include <cstddef>
#include <cstdint>

class GuardedBytes {
 public:
  enum class Edge { kEnd, kStart };

  GuardedBytes(const uint8_t* bytes, size_t size, Edge edge = Edge::kEnd);
  ~GuardedBytes();
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  const uint8_t* data() const { return data_; }

 private:
  void* mapping_;
  size_t mapping_size_;
  const uint8_t* data_;
};
