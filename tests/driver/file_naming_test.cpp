/*
 * Checks the suffix test and the output name derived from it, without touching the file system.
 * Each table row feeds both functions: the flag expected of the first is the mode passed to the
 * second. A separate test covers a byte outside ASCII.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/file_naming.h"

namespace {

struct NamingCase {
  std::string input_name;
  bool decompressing;
  std::string output_name;
};

TEST(FileNaming, SuffixRuleAndOutputName) {
  // Longer than the 255 bytes many file systems allow in a name, to show that the rule sets no
  // such limit itself.
  const std::string long_stem(300, 'n');
  const NamingCase cases[] = {
      {"data.Quelvoran", true, "data"},
      {"data.quelvoran", false, "data.quelvoran.Quelvoran"},  // case-sensitive
      {"data.QUELVORAN", false, "data.QUELVORAN.Quelvoran"},
      {"a.Quelvoran.txt", false, "a.Quelvoran.txt.Quelvoran"},
      {".Quelvoran", true, ""},
      {"Quelvoran", false, "Quelvoran.Quelvoran"},  // 9 characters, shorter than the suffix
      {"x", false, "x.Quelvoran"},
      {"", false, ".Quelvoran"},
      {"data.Quelvora", false, "data.Quelvora.Quelvoran"},
      {"x.Quelvoran.Quelvoran", true, "x.Quelvoran"},  // only the last suffix goes
      {"dir/.Quelvoran", true, "dir/"},
      {"caf\xC3\xA9 \xFF.Quelvoran", true, "caf\xC3\xA9 \xFF"},
      {long_stem + ".Quelvoran", true, long_stem},
      {long_stem, false, long_stem + ".Quelvoran"},
  };
  for (const NamingCase& c : cases) {
    EXPECT_EQ(has_compressed_suffix(c.input_name), c.decompressing) << c.input_name;
    EXPECT_EQ(output_name_for(c.input_name, c.decompressing), c.output_name) << c.input_name;
  }
}

TEST(FileNaming, ComparesRawBytesNotText) {
  std::string name = "data.Quelvoran";
  // Index 5 is the Q after the dot. Setting its top bit turns 0x51 into 0xD1, which a comparison
  // that drops that bit would still accept.
  name[5] = static_cast<char>('Q' | 0x80);
  EXPECT_FALSE(has_compressed_suffix(name));
}

}  // namespace
