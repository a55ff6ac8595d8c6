#include <algorithm>

#include "common/buffer_layout.h"
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_decode_loop.h"

uint32_t morsquet_decompress(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer) {
  return morsquet_decode_loop<true>(input_buffer, input_size, output_buffer, kMaxDecodedBytes);
}

uint32_t morsquet_decompress_limited(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                     uint32_t output_limit) {
  // No stream decodes to more than 1 GiB, and the cap keeps every length
  // apart from kDamagedStream.
  return morsquet_decode_loop<true>(input_buffer, input_size, output_buffer,
                                    std::min(output_limit, kMaxDecodedBytes));
}

uint64_t morsquet_decoded_length(const uint8_t* input_buffer, uint32_t input_size) {
  uint64_t decoded = 0;
  // 64-bit, so a damaged stream's last item cannot wrap the position.
  uint64_t in = 0;
  while (in < input_size) {
    const uint32_t first = input_buffer[in];
    if ((first & kMorsquetTagMask) != 0) {
      decoded += kMorsquetMatchBytes;
      in += kMorsquetTokenBytes;
    } else {
      const uint32_t count = first >> kMorsquetCountShift;
      decoded += count;
      in += 1 + count;
    }
  }
  return decoded;
}
