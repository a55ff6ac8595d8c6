// trevalin-decode-bench: what the decoder's damage checks cost, and how close
// the decoder comes to memcpy.
//
// Decodes the same stream with the checked loop (the product's) and the same
// loop with its checks compiled out, and copies the same number of bytes with
// memcpy, round-robin so that all three see the same machine state (the two
// decodes swap order every round); prints the best of several rounds as MB/s
// (1 MB = 1,048,576 bytes) and as percentages.
// The stream is a synthetic mix of literal runs and matches decoding to
// 64 MiB; every further argument names a Trevalin stream file (such as a
// .Quelvoran file made by quelvoran-trevalin) to measure as well.
//
//   trevalin-decode-bench [--rounds N] [stream-file ...]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver/buffer_layout.h"
#include "trevalin/trevalin_decode_loop.h"
#include "trevalin/trevalin_format.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kSyntheticDecodedBytes = 64u << 20;

struct Workload {
  std::string name;
  Bytes stream;   // followed by kSlackBytes of slack
  uint32_t stream_size;
  Bytes expected; // the decoded data
};

void append_token(Bytes& stream, uint32_t token_bytes, uint32_t distance, uint32_t length) {
  const uint32_t value = trevalin_token_value(token_bytes, distance, length);
  for (uint32_t i = 0; i < token_bytes; ++i) stream.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A valid stream of literal runs and matches in proportions like those of
// text: about one item in four a literal run of 1..31 bytes, the matches
// spread over the three token sizes with 8- and 16-byte lengths. The decoded
// data is built byte by byte alongside, as the reference.
Workload synthetic_workload() {
  std::mt19937 random(20261222);
  Workload w{"synthetic mix", {}, 0, {}};
  w.expected.reserve(kSyntheticDecodedBytes + 64);
  while (w.expected.size() < kSyntheticDecodedBytes) {
    const uint32_t decoded = static_cast<uint32_t>(w.expected.size());
    const uint32_t pick = random() % 100;
    const uint32_t length = (random() & 1) ? 16 : 8;
    const uint32_t token_bytes = pick < 35 ? 1 : pick < 60 ? 2 : 3;
    const uint32_t largest = std::min(trevalin_max_distance(token_bytes), decoded);
    if (pick >= 75 || largest < length) {
      const uint32_t count = 1 + random() % 31;
      w.stream.push_back(static_cast<uint8_t>(count << 3));
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t byte = static_cast<uint8_t>('a' + random() % 26);
        w.stream.push_back(byte);
        w.expected.push_back(byte);
      }
      continue;
    }
    const uint32_t distance = length + random() % (largest - length + 1);
    append_token(w.stream, token_bytes, distance, length);
    for (uint32_t i = 0; i < length; ++i) w.expected.push_back(w.expected[decoded - distance + i]);
  }
  w.stream_size = static_cast<uint32_t>(w.stream.size());
  w.stream.resize(w.stream.size() + kSlackBytes);
  return w;
}

bool file_workload(const char* path, Workload& w) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  Bytes bytes;
  uint8_t chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  w.name = path;
  w.stream_size = static_cast<uint32_t>(bytes.size());
  bytes.resize(bytes.size() + kSlackBytes);
  w.stream = std::move(bytes);
  // A file stream is its own reference: the checked decode must succeed and
  // the unchecked one must agree with it.
  Bytes decoded(kMaxDecodedBytes / 4);
  const uint32_t length = trevalin_decode_loop<true>(w.stream.data(), w.stream_size, decoded.data(),
                                                     static_cast<uint32_t>(decoded.size() - kSlackBytes));
  if (length == kDamagedStream) {
    std::fprintf(stderr, "%s: damaged stream (or decodes to more than 256 MiB)\n", path);
    return false;
  }
  w.expected.assign(decoded.begin(), decoded.begin() + length);
  return true;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Decodes the stream repeat times; returns the seconds taken.
template <bool kCheckDamage>
double time_decode(const Workload& w, uint8_t* output, uint32_t repeat, uint32_t& length) {
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t r = 0; r < repeat; ++r) {
    length = trevalin_decode_loop<kCheckDamage>(w.stream.data(), w.stream_size, output, kMaxDecodedBytes);
  }
  return seconds_since(start);
}

double time_memcpy(uint8_t* destination, const uint8_t* source, size_t bytes, uint32_t repeat) {
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t r = 0; r < repeat; ++r) {
    std::memcpy(destination, source, bytes);
    // Keeps the copies from being merged or dropped.
    asm volatile("" : : "r"(destination) : "memory");
  }
  return seconds_since(start);
}

bool verify(const Workload& w, const Bytes& output, uint32_t length, const char* which) {
  if (length != w.expected.size()) {
    std::printf("%s: %s decoded %u bytes, expected %zu\n", w.name.c_str(), which, length, w.expected.size());
    return false;
  }
  for (size_t i = 0; i < w.expected.size(); ++i) {
    if (output[i] != w.expected[i]) {
      std::printf("%s: %s differs first at offset %zu\n", w.name.c_str(), which, i);
      return false;
    }
  }
  return true;
}

bool run(const Workload& w, uint32_t rounds) {
  const size_t decoded_bytes = w.expected.size();
  // Small streams are decoded several times per round so that each timing
  // covers at least 64 MiB.
  const uint32_t repeat = static_cast<uint32_t>(std::max<size_t>(1, kSyntheticDecodedBytes / std::max<size_t>(decoded_bytes, 1)));
  Bytes checked_output(decoded_bytes + kSlackBytes), unchecked_output(decoded_bytes + kSlackBytes);
  Bytes copy_destination(decoded_bytes);
  double best_checked = 1e30, best_unchecked = 1e30, best_memcpy = 1e30;
  uint32_t checked_length = 0, unchecked_length = 0;
  for (uint32_t round = 0; round < rounds; ++round) {
    // The loops swap places every round: whichever runs first finds the
    // stream and the output evicted by the copy before it.
    const auto time_checked = [&] {
      best_checked = std::min(best_checked, time_decode<true>(w, checked_output.data(), repeat, checked_length));
    };
    const auto time_unchecked = [&] {
      best_unchecked =
          std::min(best_unchecked, time_decode<false>(w, unchecked_output.data(), repeat, unchecked_length));
    };
    if (round % 2 == 0) {
      time_checked();
      time_unchecked();
    } else {
      time_unchecked();
      time_checked();
    }
    best_memcpy = std::min(best_memcpy, time_memcpy(copy_destination.data(), w.expected.data(), decoded_bytes, repeat));
  }
  if (!verify(w, checked_output, checked_length, "checked") || !verify(w, unchecked_output, unchecked_length, "unchecked")) {
    return false;
  }
  const double megabytes = static_cast<double>(decoded_bytes) * repeat / (1 << 20);
  const double checked = megabytes / best_checked, unchecked = megabytes / best_unchecked, copy = megabytes / best_memcpy;
  std::printf("%s: stream %u bytes, decoded %zu bytes (x%u per timing), best of %u\n", w.name.c_str(), w.stream_size,
              decoded_bytes, repeat, rounds);
  std::printf("  checked   %8.0f MB/s  %5.1f%% of memcpy  %5.1f%% of unchecked\n", checked, 100 * checked / copy,
              100 * checked / unchecked);
  std::printf("  unchecked %8.0f MB/s  %5.1f%% of memcpy\n", unchecked, 100 * unchecked / copy);
  std::printf("  memcpy    %8.0f MB/s\n", copy);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t rounds = 15;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = static_cast<uint32_t>(std::max(1, std::atoi(argv[++i])));
    } else {
      files.push_back(argv[i]);
    }
  }
  bool ok = run(synthetic_workload(), rounds);
  for (const char* path : files) {
    Workload w;
    if (!file_workload(path, w)) {
      std::fprintf(stderr, "%s: cannot be measured\n", path);
      ok = false;
      continue;
    }
    ok = run(w, rounds) && ok;
  }
  return ok ? 0 : 1;
}
