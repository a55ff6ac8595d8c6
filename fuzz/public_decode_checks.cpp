#include "fuzz/public_decode_checks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_failure.h"
#include "fuzz/guarded_area.h"
#include "quelvoran/quelvoran.hpp"

namespace {

constexpr size_t kMaxStreamBytes = 4u << 20;
// Sound streams decoding to more are skipped: the output area stays small.
constexpr size_t kMaxCheckedOutput = 1u << 20;
// Beyond the farthest a Trevalin match reaches back, as for the other decode
// targets: a read before the first output byte lands in the guard.
constexpr size_t kLeadingGuardBytes = 4u << 20;
// The models read the 32 bytes after the stream; what lies there only
// decides streams that run into it, and those are damaged here anyway.
constexpr size_t kModelSlackBytes = 32;
// Every capacity this far below the decoded size is tried: the last items
// before the end of the destination leave the bulk path for the exact loop.
constexpr size_t kCapacitiesBelowTheEnd = 48;

GuardedArea& stream_area() {
  static GuardedArea area = guarded_area_create(kMaxStreamBytes, 0);
  return area;
}

GuardedArea& output_area() {
  static GuardedArea area = guarded_area_create(kMaxCheckedOutput, kLeadingGuardBytes);
  return area;
}

quelvoran::Error decode_error(const PublicDecodeCodec& codec, const uint8_t* stream, size_t stream_size,
                              size_t capacity) {
  uint8_t* output = guarded_area_place(output_area(), capacity);
  return quelvoran::error_of(codec.decompress(stream, stream_size, output, capacity));
}

void expect_error(const PublicDecodeCodec& codec, const char* what, size_t capacity, quelvoran::Error got,
                  quelvoran::Error expected) {
  if (got != expected) {
    fail(codec.name, "%s: with a capacity of %zu bytes the decode says \"%s\", not \"%s\"", what, capacity,
         quelvoran::error_name(quelvoran::error_result(got)), quelvoran::error_name(quelvoran::error_result(expected)));
  }
}

}  // namespace

void check_public_decode(const PublicDecodeCodec& codec, const uint8_t* data, size_t size) {
  if (size > kMaxStreamBytes) return;
  uint8_t* const stream = guarded_area_place(stream_area(), size);
  if (size > 0) std::memcpy(stream, data, size);

  std::vector<uint8_t> model_stream(data, data + size);
  model_stream.resize(size + kModelSlackBytes);
  const ModelDecode model =
      codec.model_decode(model_stream.data(), static_cast<uint32_t>(size), static_cast<uint32_t>(quelvoran::kMaxDecodedSize));
  // The caller's buffers end where they end: an item cut short has nothing
  // to read, and a match closer than 8 bytes back has nothing defined to copy.
  const bool damaged = model.damaged || model.runs_into_slack || model.copies_undecoded;

  const size_t walked = codec.decoded_size(stream, size);
  if (damaged) {
    expect_error(codec, "decoded_size of a damaged stream", 0, quelvoran::error_of(walked),
                 quelvoran::Error::kDamagedStream);
    const size_t sound_prefix = model.output.size();
    for (size_t capacity : {size_t{0}, sound_prefix / 2, sound_prefix, kMaxCheckedOutput}) {
      expect_error(codec, "a damaged stream", capacity, decode_error(codec, stream, size, capacity),
                   quelvoran::Error::kDamagedStream);
    }
    return;
  }
  const size_t decoded_size = model.output.size();
  if (walked != decoded_size) {
    fail(codec.name, "decoded_size of a sound stream of %zu bytes is %zu, the format gives %zu", size, walked,
         decoded_size);
  }
  if (decoded_size > kMaxCheckedOutput) return;

  uint8_t* output = guarded_area_place(output_area(), decoded_size);
  const size_t decoded = codec.decompress(stream, size, output, decoded_size);
  if (decoded != decoded_size) {
    fail(codec.name, "a sound stream of %zu bytes decoded to %zu (%s) into exactly %zu bytes", size, decoded,
         quelvoran::error_name(decoded), decoded_size);
  }
  const auto [at, expected_at] = std::mismatch(output, output + decoded_size, model.output.begin());
  if (at != output + decoded_size) {
    fail(codec.name, "decoded byte %zu is 0x%02x, the format gives 0x%02x", static_cast<size_t>(at - output), *at,
         *expected_at);
  }

  // Every capacity just below the decoded size, a few far below, and none.
  std::vector<size_t> capacities = {0, decoded_size / 2, decoded_size / 3};
  for (size_t below = 1; below <= kCapacitiesBelowTheEnd && below <= decoded_size; ++below) {
    capacities.push_back(decoded_size - below);
  }
  for (size_t capacity : capacities) {
    if (capacity >= decoded_size) continue;
    expect_error(codec, "a sound stream", capacity, decode_error(codec, stream, size, capacity),
                 quelvoran::Error::kDestinationTooSmall);
  }
}
