// The threaded encoders on inputs past a whole chunk of the product's size
// and its window (Trevalin), and past several batches of the product's
// segments (Morsquet), against the one-thread call.
#include <gtest/gtest.h>

#include <string>

#include "morsquet/morsquet.h"
#include "morsquet/morsquet_threaded_workspace.h"
#include "tests/encoders/encoder_inputs.h"
#include "tests/threads_compress/threads_compress_run.h"
#include "trevalin/trevalin.h"
#include "trevalin/trevalin_chunk_finder.h"
#include "trevalin/trevalin_workspace.h"

namespace {

void expect_same(const ThreadsRun& expected, const ThreadsRun& actual, uint32_t threads) {
  SCOPED_TRACE("threads " + std::to_string(threads));
  EXPECT_TRUE(actual.stream == expected.stream);
  EXPECT_EQ(actual.full_runs, expected.full_runs);
  EXPECT_EQ(actual.ticks, expected.ticks);
}

TEST(TrevalinThreadsLong, SameStreamPastAWholeChunk) {
  // A chunk, a window's worth more, and a few thousand past: the second
  // chunk's elements reach back a full window.
  const Bytes input = text_input(kTrevalinChunkPositions + 2200000, 31);
  const ThreadsRun expected = threads_run(
      [](const uint8_t* in, uint32_t size, uint8_t* out, uint8_t* workspace, ProgressCallback progress) {
        return trevalin_compress(in, size, out, workspace, progress, WorkspaceContents::kAny);
      },
      input, kTrevalinWorkspaceBytes);
  for (const uint32_t threads : {3u, 16u}) {
    expect_same(expected,
                threads_run(
                    [=](const uint8_t* in, uint32_t size, uint8_t* out, uint8_t* workspace, ProgressCallback progress) {
                      return trevalin_compress_threaded(in, size, out, workspace, threads, progress);
                    },
                    input, trevalin_threaded_workspace_bytes(threads)),
                threads);
  }
}

TEST(MorsquetThreadsLong, SameStreamPastSeveralBatches) {
  const Bytes input = binary_input(3 * kMorsquetSegmentPositions + 12345, 32);
  const ThreadsRun expected = threads_run(
      [](const uint8_t* in, uint32_t size, uint8_t* out, uint8_t* workspace, ProgressCallback progress) {
        return morsquet_compress(in, size, out, workspace, progress, WorkspaceContents::kAny);
      },
      input, kMorsquetWorkspaceBytes);
  for (const uint32_t threads : {2u, 16u}) {
    expect_same(expected,
                threads_run(
                    [=](const uint8_t* in, uint32_t size, uint8_t* out, uint8_t* workspace, ProgressCallback progress) {
                      return morsquet_compress_threaded(in, size, out, workspace, threads, progress);
                    },
                    input, morsquet_threaded_workspace_bytes(threads)),
                threads);
  }
}

}  // namespace
