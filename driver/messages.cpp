/*
 * Formats one line per kind of failure with printf and then leaves through a shared exit helper,
 * so control never returns to the caller.
 */
#include "driver/messages.h"

#include <cstdio>
#include <cstdlib>

#include "common/buffer_layout.h"

namespace {

// std::exit flushes stdout, so the line just printed still arrives through a pipe, but it does not
// destroy the callers' local objects.
[[noreturn]] void exit_failed() { std::exit(kFailureStatus); }

}  // namespace

void fail_usage() {
  std::printf("Usage: Quelvoran filename\n");
  exit_failed();
}

void fail_cant_open(const char* input_name) {
  // The name is an argument, not part of the format, so a % in it prints as it stands.
  std::printf("Quelvoran: Can't open '%s' file.\n", input_name);
  exit_failed();
}

void fail_not_regular(const char* input_name) {
  std::printf("Quelvoran: Can't read '%s' file: not a regular file.\n", input_name);
  exit_failed();
}

void fail_too_large(const char* input_name) {
  // The limit is fixed text here and must change together with the INT32_MAX test in open_input.
  std::printf("Quelvoran: Can't read '%s' file: 2 GiB or larger.\n", input_name);
  exit_failed();
}

void fail_too_large_to_compress(const char* input_name) {
  std::printf("Quelvoran: Can't compress '%s' file: larger than %u bytes.\n", input_name,
              static_cast<unsigned>(kMaxCompressInputBytes));
  exit_failed();
}

void fail_cant_read(const char* input_name) {
  std::printf("Quelvoran: Can't read '%s' file.\n", input_name);
  exit_failed();
}

void fail_out_of_memory(const char* input_name) {
  std::printf("Quelvoran: Not enough memory for '%s' file.\n", input_name);
  exit_failed();
}

void fail_cant_decode(const char* input_name) {
  std::printf("Quelvoran: Can't decode '%s' file.\n", input_name);
  exit_failed();
}

void fail_cant_write(const std::string& output_name) {
  std::printf("Quelvoran: Can't write '%s' file.\n", output_name.c_str());
  exit_failed();
}
