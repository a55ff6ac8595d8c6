// Encoding in a child process. An exhaustive encoder cannot be interrupted
// from inside, and may need hours on a large file; run apart, it can be
// stopped at a deadline, and its progress lines tell how far it got.
#pragma once

#include <cstdint>
#include <string>

#include "bench/harness/engine_table.h"

// Memory that a child's writes reach: the child encodes straight into it.
struct SharedBuffer {
  uint8_t* bytes;  // nullptr when the mapping failed
  uint64_t size;
};

SharedBuffer map_shared_buffer(uint64_t size);
void unmap_shared_buffer(SharedBuffer buffer);

enum class EncodeOutcome { kFinished, kTimedOut, kFailed };

struct EncodeResult {
  EncodeOutcome outcome;
  uint64_t stream_bytes;
  double best_seconds;     // the fastest single encode
  uint32_t encodes;        // how many were timed
  uint64_t bytes_reached;  // input the progress lines had passed when stopped
  std::string failure;     // what happened to the child, for kFailed
};

// Encodes input into output.bytes in a child process. A first encode
// shorter than min_seconds is repeated until min_seconds have passed, and
// the fastest is kept. With max_seconds above 0, a child still busy then is
// killed and the result says kTimedOut.
// REQUIRES: input has the engine's slack; output holds
// engine.compress_capacity(input_size) bytes.
EncodeResult encode_in_child(const Engine& engine, const uint8_t* input, uint64_t input_size,
                             SharedBuffer output, double min_seconds, double max_seconds);
