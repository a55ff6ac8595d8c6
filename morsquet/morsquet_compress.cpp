/*
 * Encodes on one thread: a loop walks the input and gets its matches from a finder set up in the
 * caller's workspace.
 */
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_encode_loop.h"
#include "morsquet/morsquet_index_finder.h"

CodecStats morsquet_compress(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                             uint8_t* workspace, ProgressCallback progress, WorkspaceContents contents) {
  MorsquetIndexFinder finder = morsquet_index_finder_start(workspace, input_buffer, input_size, contents);
  // Captured by reference, so the index progress one search makes carries over to the next.
  return morsquet_encode_loop(input_buffer, input_size, output_buffer, progress,
                              [&finder](const uint8_t* input, uint32_t window_base, uint32_t position) {
                                return morsquet_find_match_indexed(finder, input, window_base, position);
                              });
}
