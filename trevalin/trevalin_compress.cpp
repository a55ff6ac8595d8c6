#include "trevalin/trevalin.h"

// Placeholder until the encoder lands.
CodecStats trevalin_compress(const uint8_t*, uint32_t, uint8_t*, ProgressMeter&) { return {0, 0}; }
