#include "driver/progress_meter.h"

// Placeholder until the timing layer lands.
ProgressMeter::ProgressMeter(uint32_t input_size, std::FILE* console_stream)
    : size_plus_one(static_cast<float>(uint64_t{input_size} + 1)), spinner_index(0), console(console_stream) {}
void ProgressMeter::tick(uint32_t) {}
void ProgressMeter::finish() {}
