/*
 * Captures text printed to a FILE in memory and returns it as a string.
 */
#include "tests/support/memory_console.h"

#include <cstdlib>

MemoryConsole memory_console_open() {
  MemoryConsole console{nullptr, nullptr, 0};
  console.file = open_memstream(&console.text, &console.size);
  if (console.file == nullptr) std::abort();
  return console;
}

std::string memory_console_close(MemoryConsole& console) {
  // Closing flushes the stream, so it comes before the text is read; the caller then frees the
  // buffer.
  std::fclose(console.file);
  std::string printed(console.text, console.size);
  std::free(console.text);
  console = {nullptr, nullptr, 0};
  return printed;
}
