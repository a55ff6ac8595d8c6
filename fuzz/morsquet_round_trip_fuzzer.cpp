// Any bytes through the Morsquet encoder and back.
#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/morsquet_model.h"
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr FuzzedCodec kCodec = {"Morsquet", morsquet_compress, morsquet_decompress_limited,
                                         morsquet_model_decode, morsquet_model_encode, false,
                                         kMorsquetWorkspaceBytes};
  // Large enough for the near tier (from position 49,152) and the sliding
  // window (from 65,535); libFuzzer's -max_len keeps most inputs far smaller.
  check_round_trip(kCodec, data, size, 131072);
  return 0;
}
