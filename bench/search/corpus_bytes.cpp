/*
 * Loads benchmark inputs whole or not at all. read_corpus_file only measures the file, then leaves
 * the reading to read_corpus_prefix, so both share one path lookup and one rule: a failed or short
 * read gives an empty vector.
 */
#include "corpus_bytes.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

std::string corpus_path(const std::string& name) {
  const char* folder = std::getenv("QUELVORAN_CORPUS");
  return std::string(folder != nullptr ? folder : "/work/corpus") + "/" + name;
}

}  // namespace

std::vector<uint8_t> read_corpus_prefix(const std::string& name, size_t size) {
  std::vector<uint8_t> bytes(size);
  FILE* file = std::fopen(corpus_path(name).c_str(), "rb");
  if (file == nullptr) return {};
  const size_t got = std::fread(bytes.data(), 1, size, file);
  std::fclose(file);
  if (got != size) return {};
  return bytes;
}

std::vector<uint8_t> read_corpus_file(const std::string& name) {
  FILE* file = std::fopen(corpus_path(name).c_str(), "rb");
  if (file == nullptr) return {};
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  if (size <= 0) return {};
  return read_corpus_prefix(name, static_cast<size_t>(size));
}

std::vector<uint8_t> random_bytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  // Keeps the low 8 bits of each 32-bit draw; the same seed gives the same bytes on every run.
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}
