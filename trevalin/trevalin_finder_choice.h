// Which match finder the Trevalin encoder uses for an input: the two tables
// of first occurrences while only the full tier can exist, the chunk finder
// once the nearer tiers come into use. Written once, for the product and for
// the benchmark that times the product's finder.
#pragma once

#include <cstdint>

#include "common/codec.h"
#include "trevalin/trevalin_chunk_finder.h"
#include "trevalin/trevalin_first_occurrence_finder.h"
#include "trevalin/trevalin_match.h"

// Calls with(find_match) with the finder for input_size bytes set up in
// workspace, find_match(input, window_base, position) -> TrevalinMatch as
// trevalin_encode_loop takes it, and returns what with returns.
template <typename With>
auto trevalin_with_finder(uint8_t* workspace, uint32_t input_size, WorkspaceContents contents, With&& with) {
  if (input_size <= kTrevalinFullTierOnlyBytes) {
    // Only the full tier ever exists: its leftmost occurrence is the first
    // one in the input, which two tables of first positions answer.
    TrevalinFirstOccurrenceFinder finder = trevalin_first_occurrence_start(workspace, input_size, contents);
    return with([&finder](const uint8_t* input, uint32_t, uint32_t position) {
      return trevalin_find_match_first_occurrence(finder, input, position);
    });
  }
  // The nearer tiers come into use: answers a chunk of positions at a time.
  TrevalinChunkFinder finder = trevalin_chunk_finder_start(workspace, input_size);
  return with([&finder](const uint8_t* input, uint32_t, uint32_t position) {
    return trevalin_find_match_chunked(finder, input, position);
  });
}
