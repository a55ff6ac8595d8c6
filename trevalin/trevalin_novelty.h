// How many of the recent positions brought a new 8-byte key: a moving
// average the first-occurrence finder keeps, to tell random-like stretches
// (where nearly every key is new and the 16-byte table is rarely asked) from
// text and binary data. The finder says what it changes above the threshold.
#pragma once

#include <cstdint>

// Out of kTrevalinNoveltyOne, weight 2^-kTrevalinNoveltyShift per position.
inline constexpr uint32_t kTrevalinNoveltyOne = 1u << 16;
inline constexpr uint32_t kTrevalinNoveltyShift = 8;
// Above 15/16. A lower threshold or a faster average leaves lines unfetched
// wherever the mode flips, and measured slower on text (quelvoran-bench
// --engines trevalin source-small unicode-small).
inline constexpr uint32_t kTrevalinNovelStretch = kTrevalinNoveltyOne / 16 * 15;

// The average after one more position, whose 8 bytes were new or not.
inline uint32_t trevalin_novelty_after(uint32_t novelty, bool new_key) {
  return novelty + (new_key ? (kTrevalinNoveltyOne - novelty) >> kTrevalinNoveltyShift
                            : 0u - (novelty >> kTrevalinNoveltyShift));
}

inline bool trevalin_novel_stretch(uint32_t novelty) { return novelty > kTrevalinNovelStretch; }
