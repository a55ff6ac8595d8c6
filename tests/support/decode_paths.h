// The decode paths this processor runs, for tests that hold every path to
// the same verdicts: the portable one always, the AVX2 one where it runs.
#pragma once

#include <vector>

#include "decode/decode_path.h"

std::vector<DecodePath> runnable_decode_paths();

// Switches the decoders to path for its lifetime, then back.
struct ScopedDecodePath {
  explicit ScopedDecodePath(DecodePath path);
  ~ScopedDecodePath();
  ScopedDecodePath(const ScopedDecodePath&) = delete;
  ScopedDecodePath& operator=(const ScopedDecodePath&) = delete;

  DecodePath previous;
};
