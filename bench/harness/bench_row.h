// One line of results: an engine on a file, and the figures derived from
// it. Speeds use the programs' units: 1 KB = 1,024 bytes, 1 MB = 1,048,576.
#pragma once

#include <cstdint>
#include <string>

enum class StreamSource {
  kEncoded,  // encoded in this run
  kCached,   // read back from the stream cache
  kPrefix,   // encoded in this run, from the prefix --encode-prefix asked for
  kCapped,   // the encode passed --max-encode-seconds; redone on the prefix it reached
};

struct BenchRow {
  std::string file_label;  // the file's base name
  uint64_t file_bytes;
  std::string engine_name;
  bool measured;  // false: skipped or failed, the note says why
  bool failed;    // the engine broke: a wrong round trip or a crash
  StreamSource source;
  uint64_t input_bytes;  // what the row encodes and decodes: the file, or a prefix of it
  uint64_t stream_bytes;
  double compress_seconds;    // one encode, the fastest timed
  uint32_t compress_runs;     // encodes timed; 0 for a cached stream
  double decompress_seconds;  // one decode, in the best run
  double memcpy_seconds;      // one memcpy of input_bytes, timed the same way
  std::string note;
};

inline constexpr double kBytesPerKilobyte = 1024.0;
inline constexpr double kBytesPerMegabyte = 1048576.0;

// Original size over stream size: bigger is better.
inline double compression_ratio(const BenchRow& row) {
  return row.stream_bytes == 0 ? 0.0 : static_cast<double>(row.input_bytes) / static_cast<double>(row.stream_bytes);
}

inline double compress_kilobytes_per_second(const BenchRow& row) {
  return row.compress_seconds <= 0.0 ? 0.0 : static_cast<double>(row.input_bytes) / row.compress_seconds / kBytesPerKilobyte;
}

inline double decompress_megabytes_per_second(const BenchRow& row) {
  return row.decompress_seconds <= 0.0 ? 0.0
                                       : static_cast<double>(row.input_bytes) / row.decompress_seconds / kBytesPerMegabyte;
}

inline double memcpy_megabytes_per_second(const BenchRow& row) {
  return row.memcpy_seconds <= 0.0 ? 0.0 : static_cast<double>(row.input_bytes) / row.memcpy_seconds / kBytesPerMegabyte;
}

// Decode speed as a share of memcpy's over the same bytes.
inline double percent_of_memcpy(const BenchRow& row) {
  return row.decompress_seconds <= 0.0 ? 0.0 : 100.0 * row.memcpy_seconds / row.decompress_seconds;
}

const char* stream_source_name(StreamSource source);
