/*
 * Decodes Morsquet streams through the shared skeleton, capped by kMaxDecodedBytes or the caller's
 * limit, and computes a stream's decoded length without writing output.
 */
#include "morsquet/morsquet.h"

#include "common/buffer_layout.h"
#include "morsquet/morsquet_decode_traits.h"
#include "morsquet/morsquet_item.h"

uint32_t morsquet_decompress(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer) {
  return decompress_limited<MorsquetDecode>(input_buffer, input_size, output_buffer, kMaxDecodedBytes);
}

uint32_t morsquet_decompress_limited(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                     uint32_t output_limit) {
  return decompress_limited<MorsquetDecode>(input_buffer, input_size, output_buffer, output_limit);
}

uint64_t morsquet_decoded_length(const uint8_t* input_buffer, uint32_t input_size) {
  uint64_t decoded = 0;
  // 64-bit, so a damaged stream's last item cannot wrap the position.
  uint64_t in = 0;
  while (in < input_size) {
    const DecodeItem item = morsquet_item_of_first_byte(input_buffer[in]);
    // Only the first byte is looked at, so distances go unchecked and a last item cut short by
    // input_size still counts in full.
    decoded += item.decoded_bytes;
    in += item.stream_bytes;
  }
  return decoded;
}
