// The reference Trevalin match finder: the eight searches exactly as the
// format's encoder defines them. It is exhaustive and slow; a faster finder
// must return the same TrevalinMatch for every input and position.
#pragma once

#include <cstdint>

#include "trevalin/trevalin_match.h"

// Searches the tiers near, short, mid, full in that order, each first for the
// 16 bytes at position and then for the 8, and returns the leftmost
// occurrence of the first search that finds one, or length 0.
// REQUIRES: window_base == trevalin_window_base(position) and
// position + kTrevalinTailMargin < the input's size.
TrevalinMatch trevalin_find_match_literal(const uint8_t* input, uint32_t window_base, uint32_t position);
