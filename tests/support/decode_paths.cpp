/*
 * Lists the available decode paths, portable first, and switches the active path for a scope.
 */
#include "tests/support/decode_paths.h"

std::vector<DecodePath> runnable_decode_paths() {
  std::vector<DecodePath> paths;
  for (const DecodePath path : {DecodePath::kPortable, DecodePath::kAvx2}) {
    if (decode_path_available(path)) paths.push_back(path);
  }
  return paths;
}

// previous is read before the switch, so nested scopes restore in reverse order.
ScopedDecodePath::ScopedDecodePath(DecodePath path) : previous(active_decode_path()) { use_decode_path(path); }

ScopedDecodePath::~ScopedDecodePath() { use_decode_path(previous); }
