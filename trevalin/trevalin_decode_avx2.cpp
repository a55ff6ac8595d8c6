// The Trevalin stretch on the AVX2 path: the portable item loop, with chains
// of full literal runs moved by Avx2FullRuns and each token cut from its word
// by one BMI2 bzhi, where the portable shift takes four steps on the way from
// the loaded word to the match's source address (about 5% on text), and each
// run's count by one BMI1 bextr, which with the run's first literal as the
// base leaves two steps from the header to the next item's address where
// the shift, mask and two adds took four (3 to 6% on the corpus). A 3-byte
// token's distance is one bextr too, where the mask and shift took two: the
// loop is bound by the operations it issues as much as by its chain, and
// one fewer per match measured 1 to 4% on text, up to 7% on the dictionary.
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
//
// Where the time goes on the dictionary, slowest against LZ4: it decodes
// 8.4 bytes per item against 10.6 on Unicode text (19% of its matches are
// 16 bytes long, against 52%), and 40% of its groups of matches between
// two runs are a single match, against 26%. The item walk alone, with no
// copy at all, ran at 0.94 of LZ4 on dict-medium and copying every match
// from near output gained 2 to 8%: the walk's chain and its kind branch,
// which mispredicts at the end of almost every group, are the bound. On
// made-up streams of 3-literal runs and 3-byte tokens the walk took half
// the time per item with groups in a fixed order as with groups of random,
// geometric length. The forms below were measured against this loop in one
// process, alternating, checked decodes, ratios to LZ4 in the same run:
// - Two "steps" after every run, each a match of any size or nothing at a
//   run's header (the token and the advance cut with the token's own
//   width, so a run's step copies 16 bytes onto themselves), and a branch
//   on the kind only after both, which should halve the mispredictions
//   per group. Unchecked, dict-small gained 10%. Checked it gained only on
//   the dictionary (dict-small 0.82 to 0.89, dict-medium even) and lost
//   elsewhere (source-medium 0.95 to 0.91, unicode-small 1.01 to 0.95): an
//   empty step must pass the distance tests, so a step needs two (token
//   1 to 63, source before the start) where this loop's match needs one,
//   and checked / unchecked fell to 0.94-0.96. Three or four steps before
//   the branch were slower than two even unchecked.
// - The same steps in the window stretches only, or in the far ones only,
//   or only right after a run with the kind branch for the matches after
//   them: each within +7% and -7% of this loop, gaining on dict-small and
//   losing on Unicode and source text.
// - The full-run test moved behind the run's copy, the chain continued
//   from the next run: 0.96 to 1.01 of this loop. A standalone step loop
//   with no full-run test at all ran up to 5% faster than with one, in
//   either place, but incompressible data needs the chains.
// - Both advances from a 256-entry table on the item's first byte, the
//   word loaded afresh at every item: 0.53 to 0.65 of LZ4 where this loop
//   runs 0.81 to 1.08; two loads on the chain per item.
// - The two steps with one test each, both bounds and the empty step in
//   one compare: the same bzhi that cuts the token, applied to the
//   constant 8, gives 8 after a token and 0 at a header, so distance - it
//   is distance - 8 at a match and 0 at a header, tested against out - 8
//   as this loop tests a match, and it is also the step's advance less the
//   long bit. (A select on the tag instead compiled to a branch, which
//   mispredicts at every empty step.) Checked / unchecked rose to 0.90 to
//   0.93, 0.94 to 1.0 with the output counted from decoded + 8, but the
//   checked pairs still only won on dict-small (+1 to +5% on this loop)
//   and lost 5 to 18% on binary and 7 to 10% on Unicode text, in either
//   form and also with the pairs only after runs and the kind branch for
//   the rest. The steps are as heavy as this loop's matches, and the loop
//   is bound by the operations it issues: the test alone, folded into a
//   flag with no branch, cost the unchecked steps 10 to 15%. The cut of the general token in 64 bits,
//   to share the width with the next word's shift, made GCC spill the
//   loaded word to the stack in the far stretches.
// - The next word after a 3-byte token by one rorx, in place of a copy and
//   a shift (only the word's low 4 bytes are read): -1 to +4% per file in
//   two runs of 15 rounds, no better than noise.
#include "trevalin/trevalin_decode_loop.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH

#include "decode/full_run_chain_avx2.h"

namespace {

struct Bmi2TokenReader {
  QUELVORAN_DECODE_AVX2 static uint32_t token_of(uint32_t word, uint32_t token_bytes) {
    return _bzhi_u32(word, 8 * token_bytes);
  }
  QUELVORAN_DECODE_AVX2 static uint64_t count_of(uint64_t word) { return _bextr_u64(word, kTrevalinCountShift, 5); }
  QUELVORAN_DECODE_AVX2 static uint64_t distance_of_3_byte_token(uint64_t word) {
    return _bextr_u64(word, kTrevalinDistanceShift, 8 * 3 - kTrevalinDistanceShift);
  }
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
