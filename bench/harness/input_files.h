// Reading the files to measure, and what to call them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/harness/byte_buffer.h"

// The whole file followed by kSlackBytes zero bytes, as the driver lays out
// its input; nothing if it cannot be read.
std::optional<ByteBuffer> read_input_file(const std::string& path);

// The name without its folders: the label in tables, charts and the cache.
std::string file_label(const std::string& path);

