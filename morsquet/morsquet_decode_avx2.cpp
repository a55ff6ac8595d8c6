// The Morsquet stretch on the AVX2 path: the portable item loop, with chains
// of full literal runs moved by Avx2FullRuns and each run's count cut by one
// BMI1 bextr, which with the run's first literal as the base leaves two
// steps from the header to the next item's address (up to 6% on the corpus).
//
// Carrying the item's 8 bytes from a match to the next item, as the
// Trevalin stretch does, did not pay here: a match's successor is 2 bytes
// on whatever the token holds, so its load is off the chain already, and
// the cut measured 3 to 8% slower.
//
// The item loop itself stays scalar. A two-pass form that found every item
// start with byte shuffles and then copied with no branch on the kind was
// slower on text than this loop: its copies wait on recently stored output
// as this loop's do, and the scan came on top of them.
#include "morsquet/morsquet_decode_loop.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH

#include "decode/full_run_chain_avx2.h"

namespace {

struct Bmi1CountReader {
  QUELVORAN_DECODE_AVX2 static uint64_t count_of(uint32_t word) { return _bextr_u32(word, kMorsquetCountShift, 5); }
};

template <MorsquetStretchCheck kCheck>
QUELVORAN_DECODE_AVX2 QUELVORAN_DECODE_HOT_LOOP bool decode_stretch(const uint8_t* input, uint8_t* output, uint32_t in_end, RunChainEnds chain,
                                          uint32_t& in_ref, uint32_t& out_ref) {
  return morsquet_decode_stretch<kCheck, Avx2FullRuns, Bmi1CountReader>(input, output, in_end, chain, in_ref, out_ref);
}

}  // namespace

template <>
bool morsquet_decode_stretch_avx2<MorsquetStretchCheck::kTrusting>(const uint8_t* input, uint8_t* output,
                                                                   uint32_t in_end, RunChainEnds chain, uint32_t& in,
                                                                   uint32_t& out) {
  return decode_stretch<MorsquetStretchCheck::kTrusting>(input, output, in_end, chain, in, out);
}

template <>
bool morsquet_decode_stretch_avx2<MorsquetStretchCheck::kOverlapAndStart>(const uint8_t* input, uint8_t* output,
                                                                          uint32_t in_end, RunChainEnds chain,
                                                                          uint32_t& in, uint32_t& out) {
  return decode_stretch<MorsquetStretchCheck::kOverlapAndStart>(input, output, in_end, chain, in, out);
}

template <>
bool morsquet_decode_stretch_avx2<MorsquetStretchCheck::kOverlapOnly>(const uint8_t* input, uint8_t* output,
                                                                      uint32_t in_end, RunChainEnds chain, uint32_t& in,
                                                                      uint32_t& out) {
  return decode_stretch<MorsquetStretchCheck::kOverlapOnly>(input, output, in_end, chain, in, out);
}

#endif  // QUELVORAN_DECODE_HAS_AVX2_PATH
