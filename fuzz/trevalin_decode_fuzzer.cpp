// Any bytes as a Trevalin stream: decoded, or reported damaged, never a
// touch outside the buffers.
#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/trevalin_model.h"
#include "trevalin/trevalin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr FuzzedCodec kCodec = {"Trevalin", trevalin_compress, trevalin_decompress_limited,
                                         trevalin_model_decode, trevalin_model_encode, true};
  check_decode(kCodec, data, size);
  return 0;
}
