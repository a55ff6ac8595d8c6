// Long inputs through the Trevalin encoder and back: all four tiers and
// every token size, which inputs of a few KiB never reach.
#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/trevalin_model.h"
#include "trevalin/trevalin.h"
#include "trevalin/trevalin_workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr FuzzedCodec kCodec = {"Trevalin", trevalin_compress, trevalin_decompress_limited,
                                         trevalin_model_decode, trevalin_model_encode, true,
                                         kTrevalinWorkspaceBytes};
  // Past the full window (2,097,151) with room for the slide.
  check_long_round_trip(kCodec, data, size, 2200000);
  return 0;
}
