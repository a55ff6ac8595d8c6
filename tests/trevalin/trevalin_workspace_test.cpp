// The driver makes resident only the part of the workspace that
// trevalin_workspace_used_bytes names for an input; an encode that reached
// past it would run on pages the clock pays for, or on memory not given.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "common/buffer_layout.h"
#include "driver/progress_meter.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/memory_console.h"
#include "tests/trevalin/trevalin_guarded_codec.h"
#include "trevalin/trevalin.h"
#include "trevalin/trevalin_workspace.h"

namespace {

// Text-like bytes: short repeats at every distance the tiers cover, so that
// both tables and their links fill.
Bytes mixed_input(uint32_t size) {
  Bytes input(size);
  uint64_t state = 0x243F6A8885A308D3ull;
  for (uint32_t i = 0; i < size; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const uint32_t back = static_cast<uint32_t>(state >> 40) % 300000 + 1;
    input[i] = (state >> 33) % 4 != 0 && back <= i ? input[i - back] : static_cast<uint8_t>(state >> 56);
  }
  return input;
}

TEST(TrevalinWorkspace, AnEncodeStaysInsideTheUsedPrefix) {
  // Up to 1,966,098 bytes the first-occurrence finder's tables, then the
  // chunk finder's arrays: as long as the input up to a chunk and its
  // window, and a second chunk from 7,864,338 bytes on.
  for (const uint32_t size : {0u, 17u, 50000u, 1966098u, 1966099u, 2097152u, 2097153u, 7864338u}) {
    SCOPED_TRACE(size);
    const uint64_t used = trevalin_workspace_used_bytes(size);
    ASSERT_LE(used, kTrevalinWorkspaceBytes);
    const Bytes input = mixed_input(size);
    ScopedGuardedBuffer in(guarded_buffer_create(size));
    if (size > 0) std::memcpy(in.buffer.data, input.data(), size);
    ScopedGuardedBuffer out(guarded_buffer_create(worst_case_stream_bytes(size)));
    ScopedGuardedBuffer workspace(guarded_buffer_create(used, 0xA5));
    MemoryConsole console = memory_console_open();
    ProgressMeter meter(size, console.file);
    const CodecStats stats = trevalin_compress(in.buffer.data, size, out.buffer.data, workspace.buffer.data, progress_callback(meter));
    memory_console_close(console);
    const Decoded decoded = decode_guarded(Bytes(out.buffer.data, out.buffer.data + stats.bytes_written), size);
    EXPECT_EQ(decoded.bytes, input);
  }
  EXPECT_EQ(trevalin_workspace_used_bytes(kMaxCompressInputBytes), kTrevalinWorkspaceBytes);
}

}  // namespace
