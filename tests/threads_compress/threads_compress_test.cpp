// Both encoders with 1, 2, 3, 8 and 16 threads (and the machine's count)
// against their one-thread call: the same bytes, full-run count and
// progress ticks. Short chunks and segments put many of their edges, and
// the hand-over between the two answer arrays, into inputs of a few MiB.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morsquet/morsquet.h"
#include "morsquet/morsquet_threaded_workspace.h"
#include "tests/encoders/encoder_inputs.h"
#include "tests/threads_compress/threads_compress_run.h"
#include "trevalin/trevalin.h"
#include "trevalin/trevalin_first_occurrence_finder.h"
#include "trevalin/trevalin_threaded_workspace.h"
#include "trevalin/trevalin_workspace.h"

namespace {

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer runs the encoders some twenty times slower; two counts
// keep every kind of meeting between threads in reach: the caller with one
// worker, and more workers than a small machine has cores.
constexpr bool kUnderThreadSanitizer = true;
const uint32_t kThreadCounts[] = {2, 8};
#else
constexpr bool kUnderThreadSanitizer = false;
const uint32_t kThreadCounts[] = {1, 2, 3, 8, 16, 0};
#endif

struct NamedInput {
  std::string name;
  Bytes bytes;
};

ThreadsRun trevalin_one_thread(const Bytes& input) {
  return threads_run(
      [](const uint8_t* in, uint32_t size, uint8_t* out, uint8_t* workspace, ProgressCallback progress) {
        return trevalin_compress(in, size, out, workspace, progress, WorkspaceContents::kAny);
      },
      input, kTrevalinWorkspaceBytes);
}

ThreadsRun trevalin_threads(const Bytes& input, uint32_t threads, uint32_t chunk_positions) {
  return threads_run(
      [=](const uint8_t* in, uint32_t size, uint8_t* out, uint8_t* workspace, ProgressCallback progress) {
        return trevalin_compress_threaded_with(in, size, out, workspace, threads, progress, WorkspaceContents::kAny,
                                               chunk_positions);
      },
      input, trevalin_threaded_workspace_bytes(threads));
}

ThreadsRun morsquet_one_thread(const Bytes& input) {
  return threads_run(
      [](const uint8_t* in, uint32_t size, uint8_t* out, uint8_t* workspace, ProgressCallback progress) {
        return morsquet_compress(in, size, out, workspace, progress, WorkspaceContents::kAny);
      },
      input, kMorsquetWorkspaceBytes);
}

ThreadsRun morsquet_threads(const Bytes& input, uint32_t threads, uint32_t segment, uint32_t min_segment) {
  return threads_run(
      [=](const uint8_t* in, uint32_t size, uint8_t* out, uint8_t* workspace, ProgressCallback progress) {
        return morsquet_compress_threaded_with(in, size, out, workspace, threads, progress, WorkspaceContents::kAny,
                                               segment, min_segment);
      },
      input, morsquet_threaded_workspace_bytes(threads));
}

void expect_same(const ThreadsRun& expected, const ThreadsRun& actual, uint32_t threads) {
  SCOPED_TRACE("threads " + std::to_string(threads));
  EXPECT_EQ(actual.stream.size(), expected.stream.size());
  EXPECT_TRUE(actual.stream == expected.stream);
  EXPECT_EQ(actual.full_runs, expected.full_runs);
  EXPECT_EQ(actual.ticks, expected.ticks);
}

// Past the first-occurrence finder's limit, so the chunk finder answers,
// and past the 2 MiB window, so that every tier exists at the end.
constexpr size_t kTrevalinSize = kTrevalinFullTierOnlyBytes + 400000;

// Random bytes and runs of zeros, a tenth of them: the zero key's list is
// long enough to be shared out among the members, and its 16-byte pass
// splits it into the zeros followed by zeros, also shared out, and many
// short parts.
Bytes zero_runs_input(size_t size, uint32_t seed) {
  Bytes bytes = random_input(size, seed);
  uint32_t state = seed;
  for (size_t at = next_random(state) % 1000; at < size;) {
    const size_t run = std::min<size_t>(16 + next_random(state) % 200, size - at);
    std::fill(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + run), 0);
    at += run + next_random(state) % 2000;
  }
  return bytes;
}

TEST(TrevalinThreads, SameStreamAtEveryThreadCountAcrossChunkEdges) {
  const std::vector<NamedInput> inputs = {
      {"text", text_input(kTrevalinSize, 1)},
      {"zeros", Bytes(kTrevalinSize, 0)},
      {"shared prefix", shared_prefix_input(kTrevalinSize, 3)},
      {"period 8", periodic_input(kTrevalinSize, 8, 4)},
      {"zero runs", zero_runs_input(kTrevalinSize, 7)},
  };
  for (const NamedInput& input : inputs) {
    SCOPED_TRACE(input.name);
    const ThreadsRun expected = trevalin_one_thread(input.bytes);
    // Chunks of 640 Ki positions: four of them, the later ones with a
    // window of elements before them.
    for (const uint32_t threads : kThreadCounts) expect_same(expected, trevalin_threads(input.bytes, threads, 640u << 10), threads);
  }
}

TEST(TrevalinThreads, SameStreamWithTheProductsChunk) {
  const Bytes input = binary_input(kTrevalinSize, 5);
  const ThreadsRun expected = trevalin_one_thread(input);
  for (const uint32_t threads : {2u, 8u}) expect_same(expected, trevalin_threads(input, threads, kTrevalinChunkPositions), threads);
}

// Up to the first-occurrence finder's limit the caller's thread encodes:
// short inputs, and the empty one.
TEST(TrevalinThreads, ShortInputsAsOneThread) {
  if (kUnderThreadSanitizer) GTEST_SKIP() << "no thread starts here; the release run checks the streams";
  for (const size_t size : {size_t{0}, size_t{17}, size_t{18}, size_t{70000}, size_t{kTrevalinFullTierOnlyBytes}}) {
    SCOPED_TRACE(size);
    const Bytes input = text_input(size, 6);
    expect_same(trevalin_one_thread(input), trevalin_threads(input, 8, kTrevalinChunkPositions), 8);
  }
}

TEST(MorsquetThreads, SameStreamAtEveryThreadCountAcrossSegmentEdges) {
  constexpr size_t kSize = 800000;
  const std::vector<NamedInput> inputs = {
      {"text", text_input(kSize, 11)},
      {"binary", binary_input(kSize, 12)},
      {"random", random_input(kSize, 13)},
      {"zeros", Bytes(kSize, 0)},
      {"period 8", periodic_input(kSize, 8, 14)},
      {"period 9", periodic_input(kSize, 9, 15)},
      {"period 16", periodic_input(kSize, 16, 16)},
      {"few symbols", few_symbols_input(kSize, 3, 17)},
      {"sliding window", sliding_window_input(kSize, 65535, 18)},
      {"sprinkled", sprinkled_input(kSize, 70000, 500, 19)},
  };
  for (const NamedInput& input : inputs) {
    SCOPED_TRACE(input.name);
    const ThreadsRun expected = morsquet_one_thread(input.bytes);
    // Segments of 100,000 positions (a window and a half) and down to
    // 50,000 (less than one), batches of 2 to 16 segments.
    for (const uint32_t threads : kThreadCounts) {
      expect_same(expected, morsquet_threads(input.bytes, threads, 100000, 30000), threads);
    }
  }
}

TEST(MorsquetThreads, SameStreamWithTheProductsSegments) {
  // Past two minimum segments: two members, or more.
  const Bytes input = text_input(3 * kMorsquetSegmentMinPositions + 5, 21);
  const ThreadsRun expected = morsquet_one_thread(input);
  for (const uint32_t threads : {2u, 3u, 16u}) {
    expect_same(expected,
                morsquet_threads(input, threads, kMorsquetSegmentPositions, kMorsquetSegmentMinPositions), threads);
  }
}

// Inputs shorter than two segments, down to none, run on the caller's
// thread; just past, a segment may hold the last searchable position alone.
TEST(MorsquetThreads, ShortInputsAndTheTail) {
  for (const size_t size : {size_t{0}, size_t{9}, size_t{10}, size_t{65545}, size_t{200009}, size_t{200010}}) {
    SCOPED_TRACE(size);
    const Bytes input = text_input(size, 22);
    expect_same(morsquet_one_thread(input), morsquet_threads(input, 16, 100000, 100000), 16);
    expect_same(morsquet_one_thread(input), morsquet_threads(input, 3, 100000, 1), 3);
  }
}

TEST(ThreadedWorkspace, OneThreadNeedsTheOneThreadWorkspace) {
  EXPECT_EQ(trevalin_threaded_workspace_bytes(1), kTrevalinWorkspaceBytes);
  EXPECT_EQ(morsquet_threaded_workspace_bytes(1), kMorsquetWorkspaceBytes);
  // More than 64 threads use 64.
  EXPECT_EQ(trevalin_threaded_workspace_bytes(1000), trevalin_threaded_workspace_bytes(64));
  EXPECT_EQ(morsquet_threaded_workspace_bytes(1000), morsquet_threaded_workspace_bytes(64));
}

}  // namespace
