// Inputs for comparing the fast encoders with the literal ones: each kind of
// data stresses a different part of the finders (no matches at all, matches
// at every distance, long stretches of one byte, repeats at a fixed period).
#pragma once

#include <cstdint>

#include "tests/support/stream_builders.h"

uint32_t next_random(uint32_t& state);

Bytes random_input(size_t size, uint32_t seed);

// Random bytes from a small alphabet (values 0 .. symbols - 1): short
// stretches recur everywhere, whole needles rarely, so the finders' filters
// let through many places that hold no match.
Bytes few_symbols_input(size_t size, uint32_t symbols, uint32_t seed);

// Words from a generated vocabulary, spaces and line breaks, the odd random
// byte: repeats at every distance, as in text.
Bytes text_input(size_t size, uint32_t seed);

// Fixed-size records with a counter, small numbers, a few flag values and
// some noise, as in tables and executables.
Bytes binary_input(size_t size, uint32_t seed);

// A random block of period bytes, repeated.
Bytes periodic_input(size_t size, uint32_t period, uint32_t seed);

// A repeating random block with novel_count random bytes overwritten at
// random places: the literal finders find a match at almost every position,
// and each novel byte makes the positions around it search the whole window.
Bytes sprinkled_input(size_t size, uint32_t period, uint32_t novel_count, uint32_t seed);

// The same 8 bytes again and again, each time followed by 8 bytes mostly
// never seen before and a gap of random length: thousands of 16-byte keys
// share their first 8 bytes, and a few of them recur.
Bytes shared_prefix_input(size_t size, uint32_t seed);

// 8-byte keys that differ in only a few bits, new ones and repeats: a hash
// that kept those bits apart poorly would put them in a few slots.
Bytes shared_hash_bits_input(size_t size, uint32_t seed);

// Random bytes with blocks copied from the edge of the window (window - 1,
// window and window + 1 bytes back) all along: keys leave the window while
// later copies of them remain.
Bytes sliding_window_input(size_t size, uint32_t window, uint32_t seed);

// Copies of the bytes at from, count of them, to to (later in the input).
void plant_copy(Bytes& bytes, size_t from, size_t to, size_t count);
