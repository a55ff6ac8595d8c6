/*
 * Only has_compressed_suffix compares the suffix; output_name_for strips by length and relies on
 * that check.
 */
#include "driver/file_naming.h"

bool has_compressed_suffix(std::string_view input_name) {
  // The size test comes first because a shorter name would wrap the subtraction.
  return input_name.size() >= kSuffix.size() && input_name.substr(input_name.size() - kSuffix.size()) == kSuffix;
}

std::string output_name_for(std::string_view input_name, bool decompressing) {
  if (decompressing) return std::string(input_name.substr(0, input_name.size() - kSuffix.size()));
  std::string name(input_name);
  name += kSuffix;
  return name;
}
