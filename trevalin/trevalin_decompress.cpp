#include "trevalin/trevalin.h"

// Placeholder until the decoder lands.
uint32_t trevalin_decompress(const uint8_t*, uint32_t, uint8_t*) { return kDamagedStream; }
uint32_t trevalin_decompress_limited(const uint8_t*, uint32_t, uint8_t*, uint32_t) { return kDamagedStream; }
