#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "search/bigram_search.h"

namespace {

uint32_t search(const std::string& haystack, const std::string& needle) {
  return bigram_search(reinterpret_cast<const uint8_t*>(haystack.data()),
                       static_cast<uint32_t>(haystack.size()),
                       reinterpret_cast<const uint8_t*>(needle.data()),
                       static_cast<uint32_t>(needle.size()));
}

TEST(BigramSearch, FindsTheLeftmostOfManyZeroRuns) {
  EXPECT_EQ(search(std::string(40, '\0'), std::string(8, '\0')), 0u);
}

}  // namespace
