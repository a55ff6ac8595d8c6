#include "morsquet/morsquet.h"

// Placeholder until the decoder lands.
uint32_t morsquet_decompress(const uint8_t*, uint32_t, uint8_t*) { return kDamagedStream; }
uint32_t morsquet_decompress_limited(const uint8_t*, uint32_t, uint8_t*, uint32_t) { return kDamagedStream; }
