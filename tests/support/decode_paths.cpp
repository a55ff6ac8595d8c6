#include "tests/support/decode_paths.h"

#include <cstdio>

std::vector<DecodePath> runnable_decode_paths() {
  // A path this processor cannot run is left out, and said so once per test
  // program, so that a green run on a narrower host does not read as a pass
  // of that path.
  static bool told = false;
  std::vector<DecodePath> paths;
  for (const DecodePath path : kEveryDecodePath) {
    if (decode_path_available(path)) {
      paths.push_back(path);
    } else if (!told) {
      std::printf("note: the %s decode path does not run on this processor; its cases are skipped\n",
                  decode_path_name(path));
    }
  }
  told = true;
  return paths;
}

// previous is read before the switch, so nested scopes restore in reverse order.
ScopedDecodePath::ScopedDecodePath(DecodePath path) : previous(active_decode_path()) { use_decode_path(path); }

ScopedDecodePath::~ScopedDecodePath() { use_decode_path(previous); }
