/*
 * Runs trevalin_encode_loop with trevalin_find_match_literal, which searches the input directly
 * and carries nothing between calls, hence the ignored workspace and contents.
 */
#include "reference/trevalin_compress_literal.h"

#include "trevalin/trevalin_encode_loop.h"
#include "reference/trevalin_literal_finder.h"

CodecStats trevalin_compress_literal(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                     uint8_t* /*workspace*/, ProgressCallback progress, WorkspaceContents /*contents*/) {
  return trevalin_encode_loop(input_buffer, input_size, output_buffer, progress, trevalin_find_match_literal);
}
