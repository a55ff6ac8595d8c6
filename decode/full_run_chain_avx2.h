// The AVX2 path's mover for chains of full runs: each run's block is one
// 32-byte load and store, where the portable mover's four 8-byte moves
// become two 16-byte ones (about memcpy's speed on incompressible data,
// where the portable mover reaches about 0.8 of it; docs/perf/decode.md).
// Everything here carries the target attributes, so any file may include
// it; only callers that run after the processor reported AVX2, BMI1 and
// BMI2 (decode_path_available) may call it.
#pragma once

#include "decode/decode_path.h"
#include "decode/full_run_chain.h"
#include "decode/full_runs_by_four.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH

#include <immintrin.h>

// The AVX2 path's functions may use BMI1 and BMI2 as well: every processor
// with AVX2 but a few has them, and the path is only chosen where all three
// are there.
#define QUELVORAN_DECODE_AVX2 __attribute__((target("avx2,bmi,bmi2")))

// For the stretch functions: their loops are short enough that where they
// fall against the fetch blocks moved both decoders by up to 5% between
// builds that differed only elsewhere (decode-bench, two builds side by
// side); a fixed start keeps the figures comparable from build to build.
#define QUELVORAN_DECODE_HOT_LOOP __attribute__((aligned(64)))

// As PortableFullRuns.
struct Avx2FullRuns {
  QUELVORAN_DECODE_AVX2 static void move(const uint8_t*& ip, const uint8_t* ip_end, uint8_t*& op, uintptr_t op_end) {
    do {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(op), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ip + 1)));
      op += kFullRunLiterals;
      ip += kFullRunStreamBytes;
    } while (ip < ip_end && *ip == kFullRunHeader && reinterpret_cast<uintptr_t>(op) < op_end);
  }
};
static_assert(kFullRunBlockBytes == sizeof(__m256i));

// One run's block as one 32-byte move, for FullRunsByFour.
struct Avx2RunBlock {
  QUELVORAN_DECODE_AVX2 static void copy(uint8_t* dst, const uint8_t* src) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)));
  }
};

// The shared mover, and four runs at a time (move_long) for chains met in
// the window stretches: such a chain may run to the stream's end, as
// incompressible data's does.
struct Avx2FullRunsByFour {
  QUELVORAN_DECODE_AVX2 static void move(const uint8_t*& ip, const uint8_t* ip_end, uint8_t*& op, uintptr_t op_end) {
    Avx2FullRuns::move(ip, ip_end, op, op_end);
  }
  QUELVORAN_DECODE_AVX2 static void move_long(const uint8_t*& ip, const uint8_t* ip_end, uint8_t*& op,
                                              uintptr_t op_end) {
    FullRunsByFour<Avx2RunBlock>::move(ip, ip_end, op, op_end);
  }
};

#endif  // QUELVORAN_DECODE_HAS_AVX2_PATH
