#include "trevalin/trevalin.h"

#include "trevalin/trevalin_encode_loop.h"
#include "trevalin/trevalin_finder_choice.h"

CodecStats trevalin_compress(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                             uint8_t* workspace, ProgressCallback progress, WorkspaceContents contents) {
  return trevalin_with_finder(workspace, input_size, contents, [&](auto&& find_match) {
    return trevalin_encode_loop(input_buffer, input_size, output_buffer, progress, find_match);
  });
}
