#include "driver/input_file.h"

#include <sys/stat.h>

#include "driver/messages.h"

InputFile open_input(const char* input_name) {
  std::FILE* file = std::fopen(input_name, "rb");
  if (file == nullptr) fail_cant_open(input_name);

  // fopen happily opens a directory, whose "length" is meaningless.
  struct stat status;
  if (fstat(fileno(file), &status) != 0) fail_cant_read(input_name);
  if (!S_ISREG(status.st_mode)) fail_not_regular(input_name);

  if (std::fseek(file, 0, SEEK_END) != 0) fail_cant_read(input_name);
  const long length = std::ftell(file);
  if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) fail_cant_read(input_name);
  if (length > INT32_MAX) fail_too_large(input_name);
  return {file, static_cast<int32_t>(length)};
}

void read_input(InputFile& input, uint8_t* buffer, const char* input_name) {
  const size_t wanted = static_cast<size_t>(input.size);
  const size_t got = std::fread(buffer, 1, wanted, input.file);
  std::fclose(input.file);
  input.file = nullptr;
  if (got != wanted) fail_cant_read(input_name);
}
