// A console that records what is printed to it, for checking progress lines.
#pragma once

#include <cstdio>
#include <string>

struct MemoryConsole {
  std::FILE* file;
  char* text;
  size_t size;
};

MemoryConsole memory_console_open();
// Closes the stream and returns everything printed to it.
std::string memory_console_close(MemoryConsole& console);
