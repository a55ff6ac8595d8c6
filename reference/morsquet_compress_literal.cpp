/*
 * Runs morsquet_encode_loop with morsquet_find_match_literal, which searches the input afresh at
 * each call and keeps no index, hence the ignored workspace and contents.
 */
#include "reference/morsquet_compress_literal.h"

#include "morsquet/morsquet_encode_loop.h"
#include "reference/morsquet_literal_match_finder.h"

CodecStats morsquet_compress_literal(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                     uint8_t* /*workspace*/, ProgressCallback progress, WorkspaceContents /*contents*/) {
  return morsquet_encode_loop(input_buffer, input_size, output_buffer, progress, morsquet_find_match_literal);
}
