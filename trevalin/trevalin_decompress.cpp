#include "trevalin/trevalin.h"

#include "common/buffer_layout.h"
#include "trevalin/trevalin_decode_loop.h"

uint32_t trevalin_decompress(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer) {
  return trevalin_decompress_limited(input_buffer, input_size, output_buffer, kMaxDecodedBytes);
}

uint32_t trevalin_decompress_limited(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                     uint32_t output_limit) {
  // No stream of 2 GiB or more can be written, and no decoded data beyond
  // 1 GiB; keeping both in range is what lets the checks be plain sign tests.
  if (input_size > kMaxCheckedBytes) return kDamagedStream;
  if (output_limit > kMaxDecodedBytes) output_limit = kMaxDecodedBytes;
  return trevalin_decode_loop<true>(input_buffer, input_size, output_buffer, output_limit);
}

uint64_t trevalin_decoded_length(const uint8_t* input_buffer, uint32_t input_size) {
  uint64_t decoded = 0;
  // 64-bit, so a damaged stream's last item cannot wrap the position.
  uint64_t in = 0;
  while (in < input_size) {
    const uint32_t first = input_buffer[in];
    const uint32_t token_bytes = first & kTrevalinTagMask;
    if (token_bytes != 0) {
      decoded += kTrevalinShortMatchBytes + 2 * (first & kTrevalinLongMatchBit);
      in += token_bytes;
    } else {
      const uint32_t count = first >> kTrevalinCountShift;
      decoded += count;
      in += 1 + count;
    }
  }
  return decoded;
}
