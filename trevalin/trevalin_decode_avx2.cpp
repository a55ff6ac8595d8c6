// The Trevalin stretch on the AVX2 path: the portable item loop, with chains
// of full literal runs moved in single 32-byte moves. On incompressible data
// that runs at about memcpy's speed, where the portable chain's pairs of
// 16-byte moves reach about 0.8 of it.
//
// The item loop itself stays scalar. A two-pass form that found every item
// start with byte shuffles and then copied with no branch on the kind was
// slower on text than this loop: its copies wait on recently stored output
// as this loop's do, and the scan came on top of them.
#include "trevalin/trevalin_decode_loop.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH

#include <immintrin.h>

#define QUELVORAN_DECODE_AVX2 __attribute__((target("avx2")))

namespace {

// The block is copy_literal_block's, moved by one instruction pair.
struct Avx2FullRuns {
  QUELVORAN_DECODE_AVX2 static void move(const uint8_t*& ip, const uint8_t* ip_end, uint8_t*& op,
                                          const uint8_t* op_end) {
    do {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(op),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ip + 1)));
      op += kTrevalinMaxRunCount;
      ip += 1 + kTrevalinMaxRunCount;
    } while (ip < ip_end && *ip == kTrevalinFullRunHeader && op < op_end);
  }
};
static_assert(kLiteralBlockBytes == sizeof(__m256i));

template <TrevalinStretchCheck kCheck>
QUELVORAN_DECODE_AVX2 bool decode_stretch(const uint8_t* stream, uint8_t* decoded, uint32_t in_end,
                                          TrevalinRunChainEnds chain, uint32_t& in_ref, uint32_t& out_ref) {
  return trevalin_decode_stretch<kCheck, Avx2FullRuns>(stream, decoded, in_end, chain, in_ref, out_ref);
}

}  // namespace

template <>
bool trevalin_decode_stretch_avx2<TrevalinStretchCheck::kTrusting>(const uint8_t* stream, uint8_t* decoded, uint32_t in_end, TrevalinRunChainEnds chain, uint32_t& in, uint32_t& out) {
  return decode_stretch<TrevalinStretchCheck::kTrusting>(stream, decoded, in_end, chain, in, out);
}

template <>
bool trevalin_decode_stretch_avx2<TrevalinStretchCheck::kOverlapAndStart>(const uint8_t* stream, uint8_t* decoded, uint32_t in_end, TrevalinRunChainEnds chain, uint32_t& in, uint32_t& out) {
  return decode_stretch<TrevalinStretchCheck::kOverlapAndStart>(stream, decoded, in_end, chain, in, out);
}

template <>
bool trevalin_decode_stretch_avx2<TrevalinStretchCheck::kOverlapOnly>(const uint8_t* stream, uint8_t* decoded, uint32_t in_end, TrevalinRunChainEnds chain, uint32_t& in, uint32_t& out) {
  return decode_stretch<TrevalinStretchCheck::kOverlapOnly>(stream, decoded, in_end, chain, in, out);
}

#endif  // QUELVORAN_DECODE_HAS_AVX2_PATH
