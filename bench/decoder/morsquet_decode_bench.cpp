// morsquet-decode-bench: what the Morsquet decoder's damage checks cost, and
// how close the decoder comes to memcpy.
//
// For each workload it decodes one stream with the product's checked entry
// (morsquet_decompress, into a 1 GiB + 512 buffer as the driver allocates),
// with the same loop compiled without checks, and copies the decoded number
// of bytes with memcpy, round-robin so all three see the same machine state
// (the two decodes swap order every round).
// It prints the best round of each as MB/s (1 MB = 1,048,576 bytes) and as
// ratios, and checks every decode against the reference output.
//
// Workloads:
//   generated        runs of 1..31 bytes and matches at distances 9..65,535,
//                    about three matches per run, decoding to 64 MiB;
//   a plain file     encoded here with morsquet_compress; the stream is
//                    repeated (streams have no header, so a concatenation
//                    decodes to the concatenated data) until it decodes to
//                    at least 64 MiB;
//   a .Quelvoran     file made by quelvoran-morsquet, taken as it is (its
//                    decoded data is the reference).
// With no file argument it uses /work/corpus/source-small when present.
//
//   morsquet-decode-bench [--rounds N] [file ...]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/buffer_layout.h"
#include "driver/progress_meter.h"
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_decode_loop.h"
#include "morsquet/morsquet_format.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWorkloadDecodedBytes = 64u << 20;

struct Workload {
  std::string name;
  Bytes stream;  // stream_size bytes, then kSlackBytes of slack
  uint32_t stream_size = 0;
  Bytes expected;
};

uint32_t next_random(uint64_t& state) {
  state = state * 6364136223846793005u + 1442695040888963407u;
  return static_cast<uint32_t>(state >> 33);
}

void finish_stream(Workload& w) {
  w.stream_size = static_cast<uint32_t>(w.stream.size());
  w.stream.resize(w.stream.size() + kSlackBytes, 0);
}

Workload generated_workload() {
  Workload w{"generated", {}, 0, {}};
  w.expected.reserve(kWorkloadDecodedBytes + 64);
  uint64_t random = 20261222;
  while (w.expected.size() < kWorkloadDecodedBytes) {
    const uint32_t decoded = static_cast<uint32_t>(w.expected.size());
    const uint32_t reach = std::min(decoded, kMorsquetWindowBytes);
    if (next_random(random) % 4 == 0 || reach < 9) {
      const uint32_t count = 1 + next_random(random) % kMorsquetRunLimit;
      w.stream.push_back(static_cast<uint8_t>(count << kMorsquetCountShift));
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t byte = static_cast<uint8_t>('a' + next_random(random) % 26);
        w.stream.push_back(byte);
        w.expected.push_back(byte);
      }
      continue;
    }
    uint32_t distance = 9 + next_random(random) % (reach - 8);
    if (distance % 8 == 0) --distance;
    w.stream.push_back(static_cast<uint8_t>(distance));
    w.stream.push_back(static_cast<uint8_t>(distance >> 8));
    for (uint32_t i = 0; i < kMorsquetMatchBytes; ++i) w.expected.push_back(w.expected[decoded - distance + i]);
  }
  finish_stream(w);
  return w;
}

bool read_file(const char* path, Bytes& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  bytes.resize(static_cast<size_t>(size < 0 ? 0 : size));
  const bool ok = size >= 0 && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  std::fclose(file);
  return ok;
}

bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Decodes a stream once into a fresh buffer; the reference for .Quelvoran files.
bool decode_reference(Workload& w) {
  // Left uninitialised, as in the driver: only the decoded pages are touched.
  const std::unique_ptr<uint8_t[]> out(new uint8_t[kDecompressOutputBytes]);
  const uint32_t length = morsquet_decompress(w.stream.data(), w.stream_size, out.get());
  if (length == kDamagedStream) return false;
  w.expected.assign(out.get(), out.get() + length);
  return true;
}

bool file_workload(const std::string& path, Workload& w) {
  Bytes bytes;
  if (!read_file(path.c_str(), bytes)) {
    std::printf("%s: cannot read\n", path.c_str());
    return false;
  }
  w.name = path;
  if (ends_with(path, ".Quelvoran")) {
    w.stream = bytes;
    finish_stream(w);
    if (!decode_reference(w)) {
      std::printf("%s: damaged stream\n", path.c_str());
      return false;
    }
    return true;
  }
  if (bytes.size() > kMaxCompressInputBytes) return false;
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  bytes.resize(bytes.size() + kSlackBytes, 0);
  Bytes stream(compress_output_capacity(size));
  std::FILE* discard = std::tmpfile();
  ProgressMeter meter(size, discard != nullptr ? discard : stdout);
  std::printf("%s: encoding %u bytes ...\n", path.c_str(), size);
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  Bytes workspace(kMorsquetWorkspaceBytes);
  const CodecStats stats = morsquet_compress(bytes.data(), size, stream.data(), workspace.data(), meter);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (discard != nullptr) std::fclose(discard);
  std::printf("%s: %u -> %u bytes in %.1f s\n", path.c_str(), size, stats.bytes_written, seconds);
  if (size == 0) return false;
  const uint32_t copies = std::max<uint32_t>(1, (kWorkloadDecodedBytes + size - 1) / size);
  w.name += " x" + std::to_string(copies);
  for (uint32_t i = 0; i < copies; ++i) {
    w.stream.insert(w.stream.end(), stream.begin(), stream.begin() + stats.bytes_written);
    w.expected.insert(w.expected.end(), bytes.begin(), bytes.begin() + size);
  }
  finish_stream(w);
  return true;
}

using Clock = std::chrono::steady_clock;

template <typename Body>
double seconds_of(Body&& body) {
  const Clock::time_point start = Clock::now();
  body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool same_output(const char* what, const uint8_t* out, uint32_t length, const Bytes& expected) {
  if (length == expected.size() && std::memcmp(out, expected.data(), length) == 0) return true;
  if (length == kDamagedStream) {
    std::printf("  %s: reported a damaged stream\n", what);
    return false;
  }
  size_t at = 0;
  const size_t common = std::min<size_t>(length, expected.size());
  while (at < common && out[at] == expected[at]) ++at;
  std::printf("  %s: %u bytes decoded, %zu expected; first difference at offset %zu\n", what, length,
              expected.size(), at);
  return false;
}

double megabytes_per_second(size_t bytes, double seconds) {
  return static_cast<double>(bytes) / 1048576.0 / seconds;
}

bool measure(const Workload& w, int rounds, uint8_t* output) {
  const uint32_t size = static_cast<uint32_t>(w.expected.size());
  std::printf("%s: stream %u bytes, decoded %u bytes (%.1f%%)\n", w.name.c_str(), w.stream_size, size,
              100.0 * w.stream_size / std::max<uint32_t>(size, 1));
  // One untimed pass of each faults in the output pages.
  const uint32_t checked_length = morsquet_decompress(w.stream.data(), w.stream_size, output);
  if (!same_output("checked", output, checked_length, w.expected)) return false;
  std::memset(output, 0, size);
  const uint32_t unchecked_length = morsquet_decode_unchecked(w.stream.data(), w.stream_size, output);
  if (!same_output("unchecked", output, unchecked_length, w.expected)) return false;

  double best_checked = 1e300, best_unchecked = 1e300, best_memcpy = 1e300;
  uint32_t length = 0;
  for (int round = 0; round < rounds; ++round) {
    // The decodes swap places every round: whichever runs first finds the
    // stream and the output evicted by the copy before it.
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn + round) % 2 == 0) {
        best_checked = std::min(best_checked, seconds_of([&] {
          length = morsquet_decompress(w.stream.data(), w.stream_size, output);
        }));
        if (length != size) return same_output("checked", output, length, w.expected);
      } else {
        best_unchecked = std::min(best_unchecked, seconds_of([&] {
          length = morsquet_decode_unchecked(w.stream.data(), w.stream_size, output);
        }));
        if (length != size) return same_output("unchecked", output, length, w.expected);
      }
    }
    best_memcpy = std::min(best_memcpy, seconds_of([&] { std::memcpy(output, w.expected.data(), size); }));
    // Keeps the copy from being dropped as a dead store.
    if (output[size / 2] != w.expected[size / 2]) return false;
  }
  const double checked = megabytes_per_second(size, best_checked);
  const double unchecked = megabytes_per_second(size, best_unchecked);
  const double copy = megabytes_per_second(size, best_memcpy);
  std::printf("  checked   %8.0f MB/s  %5.1f%% of unchecked  %5.1f%% of memcpy\n", checked,
              100.0 * checked / unchecked, 100.0 * checked / copy);
  std::printf("  unchecked %8.0f MB/s                       %5.1f%% of memcpy\n", unchecked,
              100.0 * unchecked / copy);
  std::printf("  memcpy    %8.0f MB/s\n", copy);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    if (std::FILE* probe = std::fopen("/work/corpus/source-small", "rb")) {
      std::fclose(probe);
      files.emplace_back("/work/corpus/source-small");
    }
  }

  const std::unique_ptr<uint8_t[]> output(new uint8_t[kDecompressOutputBytes]);
  std::printf("best of %d rounds; 1 MB = 1,048,576 bytes\n", rounds);
  bool ok = measure(generated_workload(), rounds, output.get());
  for (const std::string& path : files) {
    Workload w;
    ok = file_workload(path, w) && measure(w, rounds, output.get()) && ok;
  }
  return ok ? 0 : 1;
}
