// The AVX2 path's cuts: each token by one BMI2 bzhi, where the portable
// shift takes four steps on the way from the loaded word to the match's
// source address; each run's count by one BMI1 bextr, which with the run's
// first literal as the base leaves two steps from the header to the next
// item's address; a 3-byte token's distance by one bextr, where the mask
// and shift took two (the measurements: docs/perf/decode.md). And the
// selects of the stretches' steps (TrevalinDecode::stretch_in_steps), as
// conditional moves in assembly: GCC turns the same selects written in C++
// into branches, which mispredict wherever runs and matches alternate at
// random, and the steps would be the item loop again.
// Include only in the files that define AVX2 stretches (decode/avx2_stretch.h):
// internal to each, as the stretch bodies that inline it.
#pragma once

#include "trevalin/trevalin_decode_traits.h"
#include "decode/full_run_chain_avx2.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH
namespace {

struct Bmi2TokenReader {
  QUELVORAN_DECODE_AVX2 static uint32_t token_of(uint32_t word, uint32_t token_bytes) {
    return _bzhi_u32(word, 8 * token_bytes);
  }
  QUELVORAN_DECODE_AVX2 static uint64_t count_of(uint64_t word) { return _bextr_u64(word, kTrevalinCountShift, 5); }
  QUELVORAN_DECODE_AVX2 static uint64_t distance_of_3_byte_token(uint64_t word) {
    return _bextr_u64(word, kTrevalinDistanceShift, 8 * 3 - kTrevalinDistanceShift);
  }

  static constexpr bool kStepsWithoutBranch = true;
  // The advance of a step's optional run (TrevalinDecode::stretch_in_steps)
  // from the word at its start: the run's 1 + count stream bytes and count
  // literals when the word starts a run, else 0 and 0.
  QUELVORAN_DECODE_AVX2 static void run_step(uint64_t word, uint64_t& stream_bytes, uint64_t& literals) {
    literals = count_of(word);
    stream_bytes = literals + 1;
    const uint64_t none = 0;
    asm("test %[tag_mask], %b[word]\n\t"
        "cmovnz %[none], %[stream_bytes]\n\t"
        "cmovnz %[none], %[literals]"
        : [stream_bytes] "+r"(stream_bytes), [literals] "+r"(literals)
        : [word] "q"(word), [none] "r"(none), [tag_mask] "i"(kTrevalinTagMask)
        : "cc");
  }
  // A step's optional second match, from the word at its start: a token of
  // kTokenBytes (3), or of any size (0), gives its distance, decoded length,
  // size and the word after it (at least its first byte); anything else
  // gives distance 8, length 0, size 0 and the word itself.
  template <uint32_t kTokenBytes>
  QUELVORAN_DECODE_AVX2 static void match_step(uint64_t word, uint64_t& distance, uint64_t& decoded_bytes,
                                               uint64_t& stream_bytes, uint64_t& word_after) {
    static_assert(kTokenBytes == 0 || kTokenBytes == 3);
    const uint64_t none = 0;
    const uint64_t shortest = kTrevalinShortMatchBytes;
    decoded_bytes = kTrevalinShortMatchBytes + 2 * (word & kTrevalinLongMatchBit);
    if constexpr (kTokenBytes == 3) {
      distance = distance_of_3_byte_token(word);
      stream_bytes = 3;
      word_after = word >> 24;
      uint32_t tag;
      asm("mov %k[word], %k[tag]\n\t"
          "and %[tag_mask], %k[tag]\n\t"
          "cmp %[tag_mask], %k[tag]\n\t"
          "cmovne %[shortest], %[distance]\n\t"
          "cmovne %[none], %[decoded_bytes]\n\t"
          "cmovne %[none], %[stream_bytes]\n\t"
          "cmovne %[word], %[word_after]"
          : [distance] "+r"(distance), [decoded_bytes] "+r"(decoded_bytes), [stream_bytes] "+r"(stream_bytes),
            [word_after] "+r"(word_after), [tag] "=&r"(tag)
          : [word] "r"(word), [none] "r"(none), [shortest] "r"(shortest), [tag_mask] "i"(kTrevalinTagMask)
          : "cc");
    } else {
      // A run's header has tag 0: its cut is empty and its shift none.
      stream_bytes = word & kTrevalinTagMask;
      distance = token_of(static_cast<uint32_t>(word), static_cast<uint32_t>(stream_bytes)) >> kTrevalinDistanceShift;
      word_after = word >> (8 * stream_bytes);
      asm("test %[tag_mask], %b[word]\n\t"
          "cmovz %[shortest], %[distance]\n\t"
          "cmovz %[none], %[decoded_bytes]"
          : [distance] "+r"(distance), [decoded_bytes] "+r"(decoded_bytes)
          : [word] "q"(word), [none] "r"(none), [shortest] "r"(shortest), [tag_mask] "i"(kTrevalinTagMask)
          : "cc");
    }
  }
};

}  // namespace
#endif
