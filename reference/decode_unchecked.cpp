/*
 * Each decode works in two steps over one pair of cursors, in and out. decode_in_stretches takes
 * the stream stretch by stretch, given a window and a far form of the kTrusting loop; a direct
 * dispatched_stretch call then goes on from where the cursors were left. Both cursors start at 0,
 * and the final out is the length returned.
 */
#include "reference/decode_unchecked.h"

#include "decode/avx2_stretch.h"
#include "decode/decode_skeleton.h"
#include "morsquet/morsquet_decode_bits_avx2.h"
#include "morsquet/morsquet_decode_traits.h"
#include "trevalin/trevalin_decode_bits_avx2.h"
#include "trevalin/trevalin_decode_traits.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH
// Both decoders name both spans below, so each pairing of decoder and span gets its AVX2 form
// here.
QUELVORAN_DEFINE_AVX2_STRETCH(TrevalinDecode, Bmi2TokenReader, StretchCheck::kTrusting, StretchSpan::kWindow)
QUELVORAN_DEFINE_AVX2_STRETCH(TrevalinDecode, Bmi2TokenReader, StretchCheck::kTrusting, StretchSpan::kFar)
QUELVORAN_DEFINE_MORSQUET_AVX2_STRETCH(StretchCheck::kTrusting, StretchSpan::kWindow)
QUELVORAN_DEFINE_MORSQUET_AVX2_STRETCH(StretchCheck::kTrusting, StretchSpan::kFar)
#endif

uint32_t trevalin_decode_unchecked(const uint8_t* stream, uint32_t stream_size, uint8_t* decoded,
                                   uint32_t output_limit) {
  uint32_t in = 0;
  uint32_t out = 0;
  // Cut where the checked loop cuts, with the same token sizes first, so
  // that the two differ by the checks alone.
  decode_in_stretches<TrevalinDecode::kLimits,
                      dispatched_stretch<TrevalinDecode, StretchCheck::kTrusting, StretchSpan::kWindow>,
                      dispatched_stretch<TrevalinDecode, StretchCheck::kTrusting, StretchSpan::kFar>>(
      stream, stream_size, decoded, output_limit, in, out);
  // The rest of the stream, from in up to stream_size. output_limit is not passed on here: it goes
  // only to the call above.
  dispatched_stretch<TrevalinDecode, StretchCheck::kTrusting, StretchSpan::kFar>(stream, decoded, stream_size,
                                                                                {stream_size, UINT32_MAX}, in, out);
  return out;
}

uint32_t morsquet_decode_unchecked(const uint8_t* input, uint32_t input_size, uint8_t* output) {
  uint32_t in = 0;
  uint32_t out = 0;
  // Cut at the largest distance as the checked loop is: the far stretches'
  // token groups need the output past it.
  decode_in_stretches<MorsquetDecode::kLimits,
                      dispatched_stretch<MorsquetDecode, StretchCheck::kTrusting, StretchSpan::kWindow>,
                      dispatched_stretch<MorsquetDecode, StretchCheck::kTrusting, StretchSpan::kFar>>(
      input, input_size, output, kMaxDecodedBytes, in, out);
  // This last call takes the kWindow form, where the Trevalin decode ends with kFar.
  dispatched_stretch<MorsquetDecode, StretchCheck::kTrusting, StretchSpan::kWindow>(input, output, input_size,
                                                                                    {input_size, UINT32_MAX}, in, out);
  return out;
}
