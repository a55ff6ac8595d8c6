// The compressed-file suffix and the output name derived from the input name.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kSuffix = ".Quelvoran";  // exactly 10 characters

// True when the last 10 characters are ".Quelvoran", byte for byte. Only the
// name decides; a name shorter than the suffix is never compressed data.
bool has_compressed_suffix(std::string_view input_name);

// Decompression strips the 10 suffix characters; compression appends them.
// REQUIRES for decompression: has_compressed_suffix(input_name).
std::string output_name_for(std::string_view input_name, bool decompressing);
