// A Trevalin finder's answer as text, so that a failed comparison shows all
// three fields.
#pragma once

#include <string>

#include "trevalin/trevalin_match.h"

inline std::string describe(const TrevalinMatch& m) {
  return "{" + std::to_string(m.length) + ", " + std::to_string(m.token_bytes) + ", " + std::to_string(m.distance) +
         "}";
}
