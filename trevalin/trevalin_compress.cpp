#include "trevalin/trevalin.h"

#include "trevalin/trevalin_encode_loop.h"
#include "trevalin/trevalin_index_finder.h"

CodecStats trevalin_compress(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                             uint8_t* workspace, ProgressMeter& meter, WorkspaceContents contents) {
  TrevalinIndexFinder finder = trevalin_index_finder_start(workspace, input_size, contents);
  return trevalin_encode_loop(input_buffer, input_size, output_buffer, meter,
                              [&finder](const uint8_t* input, uint32_t window_base, uint32_t position) {
                                return trevalin_find_match_indexed(finder, input, window_base, position);
                              });
}
