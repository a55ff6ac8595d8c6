/*
 * Prints the codec's name and the formatted message as one line on stderr, then aborts the
 * process.
 */
#include "fuzz/fuzz_failure.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void fail(const char* codec_name, const char* format, ...) {
  std::fprintf(stderr, "%s: ", codec_name);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
  std::abort();
}
