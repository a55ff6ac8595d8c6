// Long inputs through the Morsquet encoder and back: the near tier and the
// sliding window, which short inputs never reach.
#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/morsquet_model.h"
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr FuzzedCodec kCodec = {"Morsquet", morsquet_compress, morsquet_decompress_limited,
                                         morsquet_model_decode, morsquet_model_encode, false,
                                         kMorsquetWorkspaceBytes};
  // The window base slides for the last third. Longer inputs are no use:
  // an input with no usable copy costs a whole window's scan per byte.
  check_long_round_trip(kCodec, data, size, 100000);
  return 0;
}
