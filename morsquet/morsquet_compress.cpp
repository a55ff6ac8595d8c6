#include "morsquet/morsquet.h"
#include "morsquet/morsquet_compress_literal.h"

CodecStats morsquet_compress(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                             ProgressMeter& meter) {
  return morsquet_compress_literal(input_buffer, input_size, output_buffer, meter);
}
