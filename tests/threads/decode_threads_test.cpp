// Four threads decode and compress at once, through every function of the
// public API and through the decoders the programs call, each on buffers of
// its own, as the public header allows. The process has decoded nothing
// before they start: the decoders pick their decode path on first use, and
// that first use is where two threads could race. Under ThreadSanitizer
// (the "tsan" preset) any such race fails the test; in every build the
// results must be right.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/buffer_layout.h"
#include "morsquet/morsquet.h"
#include "quelvoran/quelvoran.hpp"
#include "tests/support/stream_builders.h"
#include "trevalin/trevalin.h"

namespace {

constexpr int kThreads = 4;
// Long enough that most of each stream goes through the decode stretches,
// short enough for the exhaustive encoders under ThreadSanitizer.
constexpr size_t kInputBytes = 48 * 1024;

struct Codec {
  const char* name;
  size_t (*compress)(const void*, size_t, void*, size_t, void*, size_t) noexcept;
  size_t (*compress_allocating)(const void*, size_t, void*, size_t) noexcept;
  size_t (*compress_threaded)(const void*, size_t, void*, size_t, unsigned, void*, size_t) noexcept;
  size_t (*workspace_size)() noexcept;
  size_t (*decompress)(const void*, size_t, void*, size_t) noexcept;
  size_t (*decoded_size)(const void*, size_t) noexcept;
  DecompressFunction program_decompress;
};

const Codec kCodecs[] = {
    {"Trevalin", quelvoran::trevalin::compress, quelvoran::trevalin::compress,
     quelvoran::trevalin::compress_threaded, quelvoran::trevalin::workspace_size, quelvoran::trevalin::decompress,
     quelvoran::trevalin::decoded_size, trevalin_decompress},
    {"Morsquet", quelvoran::morsquet::compress, quelvoran::morsquet::compress,
     quelvoran::morsquet::compress_threaded, quelvoran::morsquet::workspace_size, quelvoran::morsquet::decompress,
     quelvoran::morsquet::decoded_size, morsquet_decompress},
};

// Text with repeats near and far, different for each seed.
Bytes sample_input(uint32_t seed) {
  Bytes input;
  uint32_t state = seed;
  while (input.size() < kInputBytes) {
    state = state * 1103515245u + 12345u;
    const std::string word = "w" + std::to_string((state >> 16) % 300) + ((state & 0x100) != 0 ? " the " : ", and ");
    input.insert(input.end(), word.begin(), word.end());
  }
  input.resize(kInputBytes);
  return input;
}

// The layout the programs give a decoder: kDecompressOutputBytes (1 GiB and
// the slack), mapped but left unbacked but for the pages the decode writes.
struct ProgramOutput {
  ProgramOutput()
      : bytes(static_cast<uint8_t*>(mmap(nullptr, kDecompressOutputBytes, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))) {}
  ~ProgramOutput() {
    if (bytes != MAP_FAILED) munmap(bytes, kDecompressOutputBytes);
  }
  ProgramOutput(const ProgramOutput&) = delete;
  ProgramOutput& operator=(const ProgramOutput&) = delete;
  uint8_t* bytes;
};

// What one thread found; checked on the main thread, where gtest's
// assertions belong.
struct Outcome {
  std::vector<std::string> faults;
};

void expect(Outcome& outcome, bool holds, const Codec& codec, const char* what) {
  if (!holds) outcome.faults.push_back(std::string(codec.name) + ": " + what);
}

// Decodes stream, known to hold input, every way a caller can.
void decode_every_way(const Codec& codec, const Bytes& stream, const Bytes& input, uint8_t* program_output,
                      bool program_first, Outcome& outcome) {
  Bytes stream_with_slack = stream;
  stream_with_slack.resize(stream.size() + kSlackBytes, 0);
  const auto program_decode = [&] {
    const uint32_t decoded =
        codec.program_decompress(stream_with_slack.data(), static_cast<uint32_t>(stream.size()), program_output);
    expect(outcome, decoded == input.size() && std::memcmp(program_output, input.data(), input.size()) == 0, codec,
           "the program's decoder gave other bytes");
  };
  if (program_first) program_decode();

  Bytes decoded(input.size());
  const size_t result = codec.decompress(stream.data(), stream.size(), decoded.data(), decoded.size());
  expect(outcome, result == input.size() && decoded == input, codec, "decompress gave other bytes");
  expect(outcome, codec.decoded_size(stream.data(), stream.size()) == input.size(), codec,
         "decoded_size gave another length");

  if (!program_first) program_decode();
}

// One thread's work, both codecs: decode the streams made beforehand, then
// compress its own input in its own workspace and decode that. Threads
// differ in which codec and which entry point come first.
void work(int thread, const std::vector<Bytes>& inputs, const std::vector<Bytes>& streams, std::latch& start,
          Outcome& outcome) {
  ProgramOutput program_output;
  const Bytes own_input = sample_input(1000 + static_cast<uint32_t>(thread));
  start.arrive_and_wait();
  if (program_output.bytes == MAP_FAILED) {
    outcome.faults.push_back("no memory for the program's output buffer");
    return;
  }
  for (int step = 0; step < 2; ++step) {
    const size_t which = static_cast<size_t>((thread + step) % 2);
    const Codec& codec = kCodecs[which];
    decode_every_way(codec, streams[which], inputs[which], program_output.bytes, thread >= 2, outcome);

    const std::unique_ptr<uint8_t[]> workspace(new uint8_t[codec.workspace_size()]);
    Bytes stream(quelvoran::compress_bound(own_input.size()));
    const size_t stream_size =
        codec.compress(own_input.data(), own_input.size(), stream.data(), stream.size(), workspace.get(),
                       codec.workspace_size());
    expect(outcome, !quelvoran::is_error(stream_size), codec, "compress failed");
    if (quelvoran::is_error(stream_size)) continue;
    stream.resize(stream_size);
    decode_every_way(codec, stream, own_input, program_output.bytes, thread < 2, outcome);

    // The rest of the API, each call on the same input: the same stream.
    Bytes again(quelvoran::compress_bound(own_input.size()));
    expect(outcome,
           codec.compress_allocating(own_input.data(), own_input.size(), again.data(), again.size()) == stream_size &&
               std::memcmp(again.data(), stream.data(), stream_size) == 0,
           codec, "compress with its own workspace gave another stream");
    expect(outcome,
           codec.compress_threaded(own_input.data(), own_input.size(), again.data(), again.size(), 2, nullptr, 0) ==
                   stream_size &&
               std::memcmp(again.data(), stream.data(), stream_size) == 0,
           codec, "the threaded compress gave another stream");
    expect(outcome,
           quelvoran::version_number() == QUELVORAN_VERSION_NUMBER &&
               std::strcmp(quelvoran::version_string(), QUELVORAN_VERSION_STRING) == 0 &&
               std::strcmp(quelvoran::error_name(quelvoran::error_result(quelvoran::Error::kDamagedStream)),
                           "damaged stream") == 0 &&
               quelvoran_compress_bound(31) == 32,
           codec, "a result, name or version call answered wrong");
  }
}

TEST(DecodeThreads, FourThreadsFromTheFirstDecodeOn) {
  // Compressing decodes nothing, so the threads below still make the
  // process's first decodes.
  std::vector<Bytes> inputs, streams;
  for (const Codec& codec : kCodecs) {
    inputs.push_back(sample_input(7));
    Bytes stream(quelvoran::compress_bound(kInputBytes));
    const std::unique_ptr<uint8_t[]> workspace(new uint8_t[codec.workspace_size()]);
    const size_t size =
        codec.compress(inputs.back().data(), kInputBytes, stream.data(), stream.size(), workspace.get(),
                       codec.workspace_size());
    ASSERT_FALSE(quelvoran::is_error(size)) << codec.name;
    stream.resize(size);
    streams.push_back(stream);
  }

  std::latch start(kThreads);
  std::vector<Outcome> outcomes(kThreads);
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back(work, thread, std::cref(inputs), std::cref(streams), std::ref(start),
                         std::ref(outcomes[static_cast<size_t>(thread)]));
  }
  for (std::thread& thread : threads) thread.join();
  for (int thread = 0; thread < kThreads; ++thread) {
    for (const std::string& fault : outcomes[static_cast<size_t>(thread)].faults) {
      ADD_FAILURE() << "thread " << thread << ": " << fault;
    }
  }
}

}  // namespace
