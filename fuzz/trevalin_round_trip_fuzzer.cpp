// Any bytes through the Trevalin encoder and back.
#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/trevalin_model.h"
#include "trevalin/trevalin.h"
#include "trevalin/trevalin_workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr FuzzedCodec kCodec = {"Trevalin", trevalin_compress, trevalin_decompress_limited,
                                         trevalin_model_decode, trevalin_model_encode, true,
                                         kTrevalinWorkspaceBytes};
  // Up to two exhaustive searches per position, each clearing a 64 KiB
  // table: past a few KiB an input costs more than it finds.
  check_round_trip(kCodec, data, size, 65536);
  return 0;
}
