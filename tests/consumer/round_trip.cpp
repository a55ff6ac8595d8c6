// Round-trips each file named on the command line through both codecs of an
// installed libquelvoran, using nothing but its C++ header, and checks
// what a caller relies on: the bound suffices, a destination one byte short
// is refused as too small, a workspace of the caller's gives the same
// stream, and decoded_size tells the buffer to allocate.
#include <quelvoran/quelvoran.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One codec's functions behind uniform pointers. Since C++17 noexcept is part of a function's
// type, so these fields accept only functions declared with it.
struct CodecApi {
  const char* name;
  size_t (*compress)(const void*, size_t, void*, size_t) noexcept;
  size_t (*compress_in)(const void*, size_t, void*, size_t, void*, size_t) noexcept;
  size_t (*workspace_size)() noexcept;
  size_t (*decompress)(const void*, size_t, void*, size_t) noexcept;
  size_t (*decoded_size)(const void*, size_t) noexcept;
};

// compress is named twice in each row because it is overloaded: the field's pointer type selects
// the form with four parameters or the one that also takes a workspace.
constexpr CodecApi kCodecs[] = {
    {"trevalin", quelvoran::trevalin::compress, quelvoran::trevalin::compress, quelvoran::trevalin::workspace_size,
     quelvoran::trevalin::decompress, quelvoran::trevalin::decoded_size},
    {"morsquet", quelvoran::morsquet::compress, quelvoran::morsquet::compress, quelvoran::morsquet::workspace_size,
     quelvoran::morsquet::decompress, quelvoran::morsquet::decoded_size},
};

// error_name takes a size_t result, so the expected enumerator is turned back into one by
// error_result before it can be printed.
bool expect_error(const char* what, size_t result, quelvoran::Error error) {
  if (quelvoran::error_of(result) == error) return true;
  std::printf("  %s: expected \"%s\", got %zu (%s)\n", what,
              quelvoran::error_name(quelvoran::error_result(error)), result, quelvoran::error_name(result));
  return false;
}

// Returns true only if every check passed. A failure that leaves no usable stream or output
// returns at once, while the others clear ok and let the remaining checks report as well.
bool round_trip(const CodecApi& codec, const std::vector<unsigned char>& input) {
  std::vector<unsigned char> stream(quelvoran::compress_bound(input.size()));
  const size_t stream_size = codec.compress(input.data(), input.size(), stream.data(), stream.size());
  if (quelvoran::is_error(stream_size)) {
    std::printf("  compress: %s\n", quelvoran::error_name(stream_size));
    return false;
  }
  // Cut to the bytes written, so that the vector comparison below and each later stream.size()
  // cover the stream and not the unused part of the bound.
  stream.resize(stream_size);
  bool ok = true;
  // The same stream from a workspace of the caller's.
  std::vector<unsigned char> workspace(codec.workspace_size());
  std::vector<unsigned char> again(quelvoran::compress_bound(input.size()));
  const size_t again_size =
      codec.compress_in(input.data(), input.size(), again.data(), again.size(), workspace.data(), workspace.size());
  // An error result taken as a length would ask resize for an enormous vector. Length 0 stands in
  // for it and compares unequal to any stream that has bytes.
  again.resize(quelvoran::is_error(again_size) ? 0 : again_size);
  if (again != stream) {
    std::printf("  compress with a workspace: %zu bytes (%s), not the same stream\n", again_size,
                quelvoran::error_name(again_size));
    ok = false;
  }
  if (stream_size > 0) {
    // A separate vector of exactly the short size, so a write past the size promised would also
    // leave the allocation.
    std::vector<unsigned char> short_stream(stream_size - 1);
    ok &= expect_error("compress one byte short",
                       codec.compress(input.data(), input.size(), short_stream.data(), short_stream.size()),
                       quelvoran::Error::kDestinationTooSmall);
  }

  const size_t decoded_size = codec.decoded_size(stream.data(), stream.size());
  // Checked before the number is used to allocate output, so a wrong length or an error result
  // never becomes a vector size.
  if (decoded_size != input.size()) {
    std::printf("  decoded_size: %zu (%s), the input has %zu\n", decoded_size, quelvoran::error_name(decoded_size),
                input.size());
    return false;
  }
  std::vector<unsigned char> output(decoded_size);
  const size_t decoded = codec.decompress(stream.data(), stream.size(), output.data(), output.size());
  // output has the input's length by now, so comparing whole vectors compares every byte. decoded
  // is checked as well, since the vector's length does not show how much was written.
  if (decoded != input.size() || output != input) {
    std::printf("  decompress: %zu bytes (%s), not the input\n", decoded, quelvoran::error_name(decoded));
    return false;
  }
  // An empty input has no shorter destination, and 0 - 1 would wrap. output keeps its full length
  // here and only the size passed is short; its contents have already been compared.
  if (decoded_size > 0) {
    ok &= expect_error("decompress one byte short",
                       codec.decompress(stream.data(), stream.size(), output.data(), decoded_size - 1),
                       quelvoran::Error::kDestinationTooSmall);
  }
  std::printf("  %s: %zu bytes -> %zu bytes -> %zu bytes\n", codec.name, input.size(), stream_size, decoded);
  return ok;
}

}  // namespace

// Exits with 0 when all passed, 1 when a round trip failed, and 2 for missing arguments or a file
// that does not open, which ends the run before the totals.
int main(int argument_count, char** arguments) {
  if (argument_count < 2) {
    std::printf("usage: %s FILE...\n", arguments[0]);
    return 2;
  }
  std::printf("libquelvoran %s (headers %s)\n", quelvoran::version_string(), QUELVORAN_VERSION);
  int passed = 0;
  int failed = 0;
  for (int a = 1; a < argument_count; ++a) {
    std::ifstream file(arguments[a], std::ios::binary);
    if (!file) {
      std::printf("%s: cannot open\n", arguments[a]);
      return 2;
    }
    // The parentheses around the first iterator are needed: without them the line would declare a
    // function named input. istreambuf_iterator takes raw characters, so whitespace bytes are
    // kept, and an empty file gives an empty vector that is still round-tripped.
    const std::vector<unsigned char> input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::printf("%s\n", arguments[a]);
    for (const CodecApi& codec : kCodecs) {
      if (round_trip(codec, input)) {
        ++passed;
      } else {
        std::printf("  %s: FAILED\n", codec.name);
        ++failed;
      }
    }
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
