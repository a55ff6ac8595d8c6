// Any bytes as a Morsquet stream through the public decode, with no slack
// behind the stream or the destination.
#include "fuzz/fuzz_target.h"
#include "fuzz/morsquet_model.h"
#include "fuzz/public_decode_checks.h"
#include "quelvoran/quelvoran.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr PublicDecodeCodec kCodec = {"Morsquet", quelvoran::morsquet::decompress,
                                               quelvoran::morsquet::decoded_size, morsquet_model_decode};
  check_public_decode(kCodec, data, size);
  return 0;
}
