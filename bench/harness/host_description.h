// One line naming the machine a figure was taken on: the processor's name,
// its CPU family and model, the instruction sets the decoders and encoders
// care about, and the decode path this process uses. Results of different
// hosts are kept apart by it.
#pragma once

#include <string>

// For example "AMD EPYC, family 25 model 1, avx2 bmi1 bmi2, no avx512;
// decode path avx2".
std::string host_description();
