// Benchmark inputs: a prefix of a corpus file, or random bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The first size bytes of /work/corpus/<name> (or of $QUELVORAN_CORPUS/<name>);
// empty when the file is missing or shorter.
std::vector<uint8_t> read_corpus_prefix(const std::string& name, size_t size);

// The whole corpus file, empty when missing.
std::vector<uint8_t> read_corpus_file(const std::string& name);

std::vector<uint8_t> random_bytes(size_t size, uint32_t seed);
