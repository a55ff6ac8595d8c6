#include "bench/harness/input_files.h"

#include <cstdio>
#include <cstring>

#include "common/buffer_layout.h"

std::optional<ByteBuffer> read_input_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::optional<ByteBuffer> bytes;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long length = std::ftell(file);
    if (length >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
      const size_t size = static_cast<size_t>(length);
      ByteBuffer buffer = allocate_buffer(size + kSlackBytes);
      if (std::fread(buffer.data(), 1, size, file) == size) bytes = std::move(buffer);
    }
  }
  std::fclose(file);
  return bytes;
}

std::string file_label(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string processor_name() {
  std::FILE* cpuinfo = std::fopen("/proc/cpuinfo", "r");
  if (cpuinfo == nullptr) return "unknown processor";
  std::string name = "unknown processor";
  char line[512];
  while (std::fgets(line, sizeof line, cpuinfo) != nullptr) {
    if (std::strncmp(line, "model name", 10) != 0) continue;
    const char* colon = std::strchr(line, ':');
    if (colon == nullptr) continue;
    name = colon + 1;
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t\n") + 1);
    break;
  }
  std::fclose(cpuinfo);
  return name;
}
