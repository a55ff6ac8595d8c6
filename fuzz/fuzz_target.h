// The entry libFuzzer calls once per input; replay_main.cpp calls it too, so
// every target also runs over its saved corpus under CTest with any compiler.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
