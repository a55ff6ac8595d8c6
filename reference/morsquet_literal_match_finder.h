// The reference Morsquet match finder: the answer every faster finder must
// give, searched as the format defines it.
#pragma once

#include <cstdint>

#include "morsquet/morsquet_match_finder.h"

// The literal form: bigram_search on each tier, searching again from the
// byte after every occurrence passed over. Slow on periodic data (one search
// per rejected occurrence) but the reference every faster finder must match.
// Returns a distance in 9..65,535 that is not a multiple of 8, or
// kNoMorsquetMatch. REQUIRES: window_base == morsquet_window_base(position)
// and position + 8 <= the input's size; reads only input[window_base,
// position + 8).
uint32_t morsquet_find_match_literal(const uint8_t* input, uint32_t window_base, uint32_t position);
