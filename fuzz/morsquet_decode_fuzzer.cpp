// Any bytes as a Morsquet stream: decoded, or reported damaged, never a
// touch outside the buffers.
#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/morsquet_model.h"
#include "morsquet/morsquet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr FuzzedCodec kCodec = {"Morsquet", morsquet_compress, morsquet_decompress_limited,
                                         morsquet_model_decode, morsquet_model_encode, false};
  check_decode(kCodec, data, size);
  return 0;
}
