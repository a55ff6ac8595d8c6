// The Trevalin stretch on the AVX2 path: the portable item loop, with chains
// of full literal runs moved by Avx2FullRuns and each token cut from its word
// by one BMI2 bzhi, where the portable shift takes four steps on the way from
// the loaded word to the match's source address (about 5% on text), and each
// run's count by one BMI1 bextr, which with the run's first literal as the
// base leaves two steps from the header to the next item's address where
// the shift, mask and two adds took four (3 to 6% on the corpus).
//
// The item loop itself stays scalar. A two-pass form that found every item
// start with byte shuffles and then copied with no branch on the kind was
// slower on text than this loop, twice over: the scan of a block's starts
// alone (16 bytes at a time, blocks side by side, eight to a batch) took
// about 40% of this loop's whole time, and the copy loop over the found
// starts, with or without a branch on the kind, about 90% more. Match
// sources are not the limit: copying every match from near, cached output
// instead measured the same. What bounds this loop is the chain from one
// item's first byte to the next item's and the kind branch; the two-pass
// form trades them for more instructions per item than they cost.
//
// Other forms that did not pay, each against this loop in one run:
// - Branch-free items (the next item's word, the advances and the block's
//   source chosen by conditional moves): the item walk alone ran 12% faster
//   than this loop's, but the moves then cost far more than the kind branch
//   saved, 0.85 of LZ4 against 0.93 on source text. A block longer than a
//   match, or a store to an address chosen late, leaves bytes that a near
//   match's loads cannot take from the store buffer.
// - Branch-free successors with the copies still under the kind branch:
//   0.83 against 0.93; the extra work lands on every item.
// - A batch of (source, destination) pairs listed by a branch-free walk,
//   then moved as 32-byte blocks: about half this loop's speed.
// - One 16-byte move per match where the distance allows: 0.81 against
//   0.93; a load spanning two earlier 8-byte stores waits for both.
// - A branch on the 3-byte token with a constant advance everywhere: on
//   output past 2 MiB the size branch mispredicts (0.74 against 0.86), so
//   only the stretches below 2 MiB take it (TrevalinTokenSizes).
// - The token width in bits computed once, for the cut (64-bit bzhi) and
//   the shift: about 15% slower in one run; not examined further.
#include "trevalin/trevalin_decode_loop.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH

#include "search/full_run_chain_avx2.h"

namespace {

struct Bmi2TokenReader {
  QUELVORAN_DECODE_AVX2 static uint32_t token_of(uint32_t word, uint32_t token_bytes) {
    return _bzhi_u32(word, 8 * token_bytes);
  }
  QUELVORAN_DECODE_AVX2 static uint64_t count_of(uint64_t word) { return _bextr_u64(word, kTrevalinCountShift, 5); }
};

template <TrevalinStretchCheck kCheck, TrevalinTokenSizes kSizes>
QUELVORAN_DECODE_AVX2 QUELVORAN_DECODE_HOT_LOOP bool decode_stretch(const uint8_t* stream, uint8_t* decoded, uint32_t in_end, RunChainEnds chain,
                                          uint32_t& in_ref, uint32_t& out_ref) {
  return trevalin_decode_stretch<kCheck, kSizes, Avx2FullRuns, Bmi2TokenReader>(stream, decoded, in_end, chain,
                                                                                in_ref, out_ref);
}

}  // namespace

#define QUELVORAN_TREVALIN_AVX2_STRETCH(kCheck, kSizes)                                                        \
  template <>                                                                                                  \
  bool trevalin_decode_stretch_avx2<kCheck, kSizes>(const uint8_t* stream, uint8_t* decoded, uint32_t in_end, \
                                                    RunChainEnds chain, uint32_t& in, uint32_t& out) {        \
    return decode_stretch<kCheck, kSizes>(stream, decoded, in_end, chain, in, out);                           \
  }

QUELVORAN_TREVALIN_AVX2_STRETCH(TrevalinStretchCheck::kTrusting, TrevalinTokenSizes::kAny)
QUELVORAN_TREVALIN_AVX2_STRETCH(TrevalinStretchCheck::kTrusting, TrevalinTokenSizes::kThreeByteFirst)
QUELVORAN_TREVALIN_AVX2_STRETCH(TrevalinStretchCheck::kOverlapAndStart, TrevalinTokenSizes::kThreeByteFirst)
QUELVORAN_TREVALIN_AVX2_STRETCH(TrevalinStretchCheck::kOverlapOnly, TrevalinTokenSizes::kAny)

#endif  // QUELVORAN_DECODE_HAS_AVX2_PATH
