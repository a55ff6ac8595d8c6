// The Trevalin stretch on the AVX2 path: the portable item loop, with chains
// of full literal runs moved by Avx2FullRuns.
//
// The item loop itself stays scalar. A two-pass form that found every item
// start with byte shuffles and then copied with no branch on the kind was
// slower on text than this loop: its copies wait on recently stored output
// as this loop's do, and the scan came on top of them.
#include "trevalin/trevalin_decode_loop.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH

#include "search/full_run_chain_avx2.h"

namespace {

template <TrevalinStretchCheck kCheck>
QUELVORAN_DECODE_AVX2 bool decode_stretch(const uint8_t* stream, uint8_t* decoded, uint32_t in_end, RunChainEnds chain,
                                          uint32_t& in_ref, uint32_t& out_ref) {
  return trevalin_decode_stretch<kCheck, Avx2FullRuns>(stream, decoded, in_end, chain, in_ref, out_ref);
}

}  // namespace

template <>
bool trevalin_decode_stretch_avx2<TrevalinStretchCheck::kTrusting>(const uint8_t* stream, uint8_t* decoded,
                                                                   uint32_t in_end, RunChainEnds chain, uint32_t& in,
                                                                   uint32_t& out) {
  return decode_stretch<TrevalinStretchCheck::kTrusting>(stream, decoded, in_end, chain, in, out);
}

template <>
bool trevalin_decode_stretch_avx2<TrevalinStretchCheck::kOverlapAndStart>(const uint8_t* stream, uint8_t* decoded,
                                                                          uint32_t in_end, RunChainEnds chain,
                                                                          uint32_t& in, uint32_t& out) {
  return decode_stretch<TrevalinStretchCheck::kOverlapAndStart>(stream, decoded, in_end, chain, in, out);
}

template <>
bool trevalin_decode_stretch_avx2<TrevalinStretchCheck::kOverlapOnly>(const uint8_t* stream, uint8_t* decoded,
                                                                      uint32_t in_end, RunChainEnds chain, uint32_t& in,
                                                                      uint32_t& out) {
  return decode_stretch<TrevalinStretchCheck::kOverlapOnly>(stream, decoded, in_end, chain, in, out);
}

#endif  // QUELVORAN_DECODE_HAS_AVX2_PATH
