/*
 * Hands out one static buffer that grows on demand, with 0x5A filling just the added bytes.
 */
#include "tests/support/codec_workspace.h"

#include <vector>

uint8_t* shared_codec_workspace(uint64_t bytes) {
  static std::vector<uint8_t> workspace;
  if (workspace.size() < bytes) workspace.resize(bytes, 0x5A);
  return workspace.data();
}
