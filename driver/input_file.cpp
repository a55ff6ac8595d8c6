#include "driver/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/messages.h"
#include "driver/output_file.h"

InputFile open_input(const char* input_name) {
  // fopen(name, "rb") would open a directory, whose "length" is meaningless,
  // and would wait forever on a FIFO nobody writes to; so the file is opened
  // without blocking, checked, and only then handed to stdio.
  const int descriptor = open(input_name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) fail_cant_open(input_name);
  struct stat status;
  if (fstat(descriptor, &status) != 0) fail_cant_read(input_name);
  if (!S_ISREG(status.st_mode)) fail_not_regular(input_name);
  std::FILE* file = fdopen(descriptor, "rb");
  if (file == nullptr) fail_cant_open(input_name);

  if (std::fseek(file, 0, SEEK_END) != 0) fail_cant_read(input_name);
  const long length = std::ftell(file);
  if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) fail_cant_read(input_name);
  if (length > INT32_MAX) fail_too_large(input_name);
  return {file, static_cast<int32_t>(length), static_cast<uint32_t>(status.st_mode) & kPermissionBits};
}

void read_input(InputFile& input, uint8_t* buffer, const char* input_name) {
  const size_t wanted = static_cast<size_t>(input.size);
  const size_t got = std::fread(buffer, 1, wanted, input.file);
  std::fclose(input.file);
  input.file = nullptr;
  if (got != wanted) fail_cant_read(input_name);
}
