/*
 * Builds the description from /proc/cpuinfo and the process's active decode path. Each field is
 * looked up in its own pass over the file, and one that is missing only shortens the line or
 * leaves a placeholder, so a system without that file still gets a description. The flag list is
 * then searched for the instruction sets named here.
 */
#include "bench/harness/host_description.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "decode/decode_path.h"

namespace {

// The value of the first "key : value" line of /proc/cpuinfo, or "" when
// there is none (another system, or another architecture's field names).
std::string cpuinfo_field(const char* key) {
  std::FILE* cpuinfo = std::fopen("/proc/cpuinfo", "r");
  if (cpuinfo == nullptr) return "";
  std::string value;
  const size_t key_length = std::strlen(key);
  char line[8192];
  while (std::fgets(line, sizeof line, cpuinfo) != nullptr) {
    if (std::strncmp(line, key, key_length) != 0) continue;
    const char* rest = line + key_length;
    while (*rest == ' ' || *rest == '\t') ++rest;
    // For key "model" the prefix test also accepts the "model name" line; there rest points at
    // 'n', not ':', and the search goes on.
    if (*rest != ':') continue;
    value = rest + 1;
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t\n") + 1);
    break;
  }
  std::fclose(cpuinfo);
  return value;
}

// Compares whole words: a substring search would find avx512vbmi inside avx512vbmi2.
bool has_flag(const std::string& flags, const char* flag) {
  std::istringstream words(flags);
  std::string word;
  while (words >> word) {
    if (word == flag) return true;
  }
  return false;
}

}  // namespace

std::string host_description() {
  std::string name = cpuinfo_field("model name");
  if (name.empty()) name = "unknown processor";
  std::string line = name;
  const std::string family = cpuinfo_field("cpu family");
  const std::string model = cpuinfo_field("model");
  if (!family.empty()) line += ", family " + family + " model " + model;

  const std::string flags = cpuinfo_field("flags");
  // Without a flags line both lists are left out, since "no avx2" would claim something that was
  // never read.
  if (!flags.empty()) {
    std::string listed;
    for (const char* flag : {"avx2", "bmi1", "bmi2"}) {
      if (has_flag(flags, flag)) listed += std::string(listed.empty() ? "" : " ") + flag;
    }
    std::string wide;
    for (const char* flag : {"avx512f", "avx512bw", "avx512vl", "avx512vbmi", "avx512_vbmi2", "avx512vbmi2"}) {
      if (has_flag(flags, flag)) wide += std::string(wide.empty() ? "" : " ") + flag;
    }
    line += ", " + (listed.empty() ? std::string("no avx2") : listed);
    line += ", " + (wide.empty() ? std::string("no avx512") : wide);
  }
  line += "; decode path ";
  line += decode_path_name(active_decode_path());
  return line;
}
