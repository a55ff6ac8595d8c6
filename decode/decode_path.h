// Which decode stretch both decoders run, chosen once per process by what
// the processor offers: the AVX2 path (AVX2, BMI1 and BMI2) where it runs, else
// the portable one. Every function here may be called from any number of
// threads at once.
// Both paths decode every stream to the same bytes and report the same
// damage; only the speed differs.
#pragma once

#include <cstdint>

enum class DecodePath : uint8_t { kPortable, kAvx2 };

// Every path a build may have, for tests, fuzzers and benchmarks that go
// through them all.
inline constexpr DecodePath kEveryDecodePath[] = {DecodePath::kPortable, DecodePath::kAvx2};

// True when this build has the path and this processor can run it.
bool decode_path_available(DecodePath path);
// The path a fresh process uses: the fastest one this processor runs.
DecodePath best_decode_path();
// The path the decoders use now.
DecodePath active_decode_path();
// Makes later decodes use path (tests and benchmarks compare the paths).
// Returns false, and changes nothing, when the path is not available.
bool use_decode_path(DecodePath path);
// "avx2" or "portable".
const char* decode_path_name(DecodePath path);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUELVORAN_DECODE_HAS_AVX2_PATH 1
#else
#define QUELVORAN_DECODE_HAS_AVX2_PATH 0
#endif
