// Every line a run can end with, other than success. Each prints its line on
// standard output and ends the process with status 13.
#pragma once

#include <string>

inline constexpr int kFailureStatus = 13;

[[noreturn]] void fail_usage();
[[noreturn]] void fail_cant_open(const char* input_name);
// The input is a directory, a device or a FIFO: nothing with a length to read.
[[noreturn]] void fail_not_regular(const char* input_name);
// The input's length does not fit the signed 32-bit sizes the codecs use.
[[noreturn]] void fail_too_large(const char* input_name);
// Above kMaxCompressInputBytes the worst-case stream overflows its buffer.
[[noreturn]] void fail_too_large_to_compress(const char* input_name);
// Measuring or reading the input failed, or it ended early.
[[noreturn]] void fail_cant_read(const char* input_name);
[[noreturn]] void fail_out_of_memory(const char* input_name);
// The decoder found the stream damaged, or written by the other codec.
[[noreturn]] void fail_cant_decode(const char* input_name);
[[noreturn]] void fail_cant_write(const std::string& output_name);
