// Runs a one-thread or a threaded encoder on an input and keeps all a user
// sees of it: the stream, the full-run count and the progress ticks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/buffer_layout.h"
#include "common/codec.h"
#include "tests/support/stream_builders.h"

struct ThreadsRun {
  Bytes stream;
  uint32_t full_runs;
  std::vector<uint32_t> ticks;
  friend bool operator==(const ThreadsRun&, const ThreadsRun&) = default;
};

// The encoder, with the input (slack after it), the output, the workspace
// and the progress callback in place.
using ThreadsEncode = std::function<CodecStats(const uint8_t*, uint32_t, uint8_t*, uint8_t*, ProgressCallback)>;

inline void threads_record_tick(void* context, uint32_t position) {
  static_cast<std::vector<uint32_t>*>(context)->push_back(position);
}

// workspace_bytes exactly, so that a sanitizer sees a step past it.
inline ThreadsRun threads_run(const ThreadsEncode& encode, const Bytes& input, uint64_t workspace_bytes) {
  const uint32_t size = static_cast<uint32_t>(input.size());
  Bytes padded(input);
  padded.resize(input.size() + kSlackBytes);
  Bytes stream(compress_output_capacity(size));
  // Left as allocated: the encoders clear what they read.
  const std::unique_ptr<uint8_t[]> workspace(new uint8_t[workspace_bytes]);
  ThreadsRun run{};
  const CodecStats stats =
      encode(padded.data(), size, stream.data(), workspace.get(), ProgressCallback{threads_record_tick, &run.ticks});
  stream.resize(stats.bytes_written);
  run.stream = std::move(stream);
  run.full_runs = stats.full_literal_runs;
  return run;
}
