#include "codec_fixtures.h"

#include <fstream>

#include "morsquet/morsquet.h"
#include "morsquet/morsquet_workspace.h"
#include "trevalin/trevalin.h"
#include "trevalin/trevalin_workspace.h"

namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text.push_back(static_cast<char>(value));
  return text;
}

// One literal run: the count in bits 7-3 of its header.
std::string literal_run(const std::string& literals) {
  return bytes({static_cast<int>(literals.size() << 3)}) + literals;
}

}  // namespace

const ProgramUnderTest& trevalin_program() {
  static const ProgramUnderTest program{
      "Trevalin",
      QUELVORAN_TREVALIN_BINARY,
      "Quelvoran 'Trevalin', an LZSS file compressor and RAM-to-RAM benchmark by the Quelvoran authors.",
      true,
      // 1-byte token 0x51: distance 10, 8 bytes.
      literal_run("abcdefghij") + bytes({0x51}),
      "abcdefghijabcdefgh",
      literal_run("abcdefghij").substr(0, 5),
      // To Trevalin, 0x0B 0x00 0x10 is a 3-byte token with distance 131,073.
      literal_run("ABCDEFGHIJKLMNOP") + bytes({0x0B, 0x00}) + literal_run("xy"),
      "ABCDEFGHIJKLMNOPFGHIJKLMxy",
      kTrevalinWorkspaceBytes,
  };
  return program;
}

const ProgramUnderTest& morsquet_program() {
  static const ProgramUnderTest program{
      "Morsquet",
      QUELVORAN_MORSQUET_BINARY,
      "Quelvoran 'Morsquet', an LZSS file compressor and RAM-to-RAM benchmark by the Quelvoran authors.",
      false,
      // Token 0x09 0x00: distance 9.
      literal_run("ABCDEFGHZ") + bytes({0x09, 0x00}) + literal_run("0123456789"),
      "ABCDEFGHZABCDEFGH0123456789",
      literal_run("ABCDEFGHZ") + bytes({0x09, 0x00}) + literal_run("0123456789").substr(0, 4),
      // To Morsquet, 0x51 0x08 is a token with distance 2,129.
      literal_run("abcdefghij") + bytes({0x51}) + literal_run("z"),
      "abcdefghijabcdefghz",
      kMorsquetWorkspaceBytes,
  };
  return program;
}

void write_stream_decoding_past_one_gib(const ProgramUnderTest& program, const std::string& path) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // Each item decodes to the most bytes per stream byte the format allows:
  // Trevalin's 1-byte 16-byte match (distance 16), 16:1; Morsquet's token
  // (distance 9), 4:1. 2^26 and 2^27 of them decode to exactly 1 GiB, past
  // which the literals in front push it.
  const bool trevalin = program.binary == trevalin_program().binary;
  file << (trevalin ? literal_run("0123456789ABCDEF") : literal_run("ABCDEFGHZ"));
  const std::string token = trevalin ? bytes({0x85}) : bytes({0x09, 0x00});
  const uint64_t token_count = trevalin ? (uint64_t{1} << 26) : (uint64_t{1} << 27);
  std::string chunk;
  for (int i = 0; i < 65536; ++i) chunk += token;
  for (uint64_t written = 0; written < token_count; written += 65536) file << chunk;
}
