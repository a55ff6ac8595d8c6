#include "trevalin/trevalin.h"

#include "trevalin/trevalin_chunk_finder.h"
#include "trevalin/trevalin_encode_loop.h"
#include "trevalin/trevalin_first_occurrence_finder.h"

CodecStats trevalin_compress(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                             uint8_t* workspace, ProgressMeter& meter, WorkspaceContents contents) {
  if (input_size <= kTrevalinFullTierOnlyBytes) {
    // Only the full tier ever exists: its leftmost occurrence is the first
    // one in the input, which two tables of first positions answer.
    TrevalinFirstOccurrenceFinder finder = trevalin_first_occurrence_start(workspace, input_size, contents);
    return trevalin_encode_loop(input_buffer, input_size, output_buffer, meter,
                                [&finder](const uint8_t* input, uint32_t, uint32_t position) {
                                  return trevalin_find_match_first_occurrence(finder, input, position);
                                });
  }
  // The nearer tiers come into use: answers a chunk of positions at a time.
  TrevalinChunkFinder finder = trevalin_chunk_finder_start(workspace, input_size);
  return trevalin_encode_loop(input_buffer, input_size, output_buffer, meter,
                              [&finder](const uint8_t* input, uint32_t, uint32_t position) {
                                return trevalin_find_match_chunked(finder, input, position);
                              });
}
