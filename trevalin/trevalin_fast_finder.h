// The Trevalin match finder the product uses. It returns the same
// TrevalinMatch as trevalin_find_match_literal at every position, but reads
// each window byte at most once per position instead of up to eight times.
//
// Three facts let it skip work without changing any answer:
//
// 1. One scan per tier serves both needles. Every 16-byte occurrence is an
//    8-byte occurrence at the same start, so a single pass can report the
//    leftmost 16-byte occurrence if there is one and else the leftmost 8-byte
//    one (fast_search_16_or_8).
// 2. A farther tier rescans nothing a nearer one cleared. The search goes on
//    past a tier only when that tier held no 8-byte occurrence at all, hence
//    no 16-byte one either, at any start from the tier's start up to
//    current - 8. The tiers are nested and share their end, so a farther
//    tier's leftmost occurrence, if it has one, starts before the nearer
//    tier's start: only the starts [tier start, nearer start) are scanned.
// 3. Every candidate must end by current: a 16-byte one starts at most at
//    current - 16, an 8-byte one at most at current - 8. The candidate
//    counts are capped so, which also keeps the scan off the needle's bytes.
//
// A tier whose start is not before current does not exist yet and is passed
// over, exactly as in the literal form. With a full window a position with
// no match therefore costs one pass over the window.
#pragma once

#include <cstdint>

#include "trevalin/trevalin_match.h"

// REQUIRES: as trevalin_find_match_literal. Reads only input[window_base,
// position + 16). Allocates nothing.
TrevalinMatch trevalin_find_match_fast(const uint8_t* input, uint32_t window_base, uint32_t position);
