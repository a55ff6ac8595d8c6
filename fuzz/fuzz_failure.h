// How a fuzz check reports the first disagreement it finds: one line naming
// the codec, then abort, which libFuzzer and the replay under CTest both
// report as a fault.
#pragma once

[[noreturn]] __attribute__((format(printf, 2, 3))) void fail(const char* codec_name, const char* format, ...);
