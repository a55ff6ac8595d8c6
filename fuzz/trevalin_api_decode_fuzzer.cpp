// Any bytes as a Trevalin stream through the public decode, with no slack
// behind the stream or the destination.
#include "fuzz/fuzz_target.h"
#include "fuzz/public_decode_checks.h"
#include "fuzz/trevalin_model.h"
#include "quelvoran/quelvoran.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr PublicDecodeCodec kCodec = {"Trevalin", quelvoran::trevalin::decompress,
                                               quelvoran::trevalin::decoded_size, trevalin_model_decode};
  check_public_decode(kCodec, data, size);
  return 0;
}
