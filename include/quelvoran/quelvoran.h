// Quelvoran: the Trevalin and Morsquet LZSS codecs, buffer to buffer.
//
// Both codecs write a stream with no header, no length and no checksum:
// items back to back, each a literal run of up to 31 bytes or a match token.
// Trevalin matches 8 or 16 bytes within a 2 MiB window; Morsquet matches 8
// bytes within 64 KiB and decodes faster. A stream tells neither its codec
// nor its decoded size, so a caller keeps the codec with the stream, and
// learns the size with decoded_size before sizing a buffer, or keeps it too.
//
// Results. Every function returns a size_t that is either a byte count or an
// error; is_error tells them apart and error_of and error_name tell which
// error. No byte count a function returns can be mistaken for an error.
//
// Buffers. Each function reads src[0, src_size) and writes only
// dst[0, dst_capacity): no slack is asked of the caller. A buffer of size 0
// may be a null pointer. src and dst must not overlap.
//
// Every function is noexcept, keeps no state between calls, and can be
// called from any number of threads at once on buffers of their own. The
// decoders and decoded_size allocate nothing. A compression allocates its
// encoder's workspace for the length of the call, sized by the window
// (64 MiB for Trevalin, 8.5 MiB for Morsquet), unless the caller lends one,
// and a scratch stream when the destination is smaller than the bound.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quelvoran/version.h"

// The library exports these names alone, built static or shared.
#if defined(__GNUC__)
#define QUELVORAN_API __attribute__((visibility("default")))
#else
#define QUELVORAN_API
#endif

namespace quelvoran {

enum class Error : int {
  kNone = 0,
  // The stream is not one an encoder writes: an item runs past the end of
  // src, a match refers to bytes before the decoded start or closer than 8
  // bytes back, or the decoded data would exceed kMaxDecodedSize. Neither
  // stream carries a mark of its codec, so a stream of the other codec is
  // most often, not always, reported so.
  kDamagedStream = 1,
  // The result would not fit dst_capacity; for a decode, the stream is
  // otherwise sound.
  kDestinationTooSmall = 2,
  // src_size beyond what the function takes: kMaxCompressInputSize for a
  // compression, kMaxStreamSize for a decode.
  kSourceTooLarge = 3,
  // A compression found no memory for its workspace or scratch stream.
  kOutOfMemory = 4,
};

inline constexpr int kErrorCount = 4;

// A decode never yields more than 1 GiB; a larger dst_capacity acts as 1 GiB.
inline constexpr size_t kMaxDecodedSize = size_t{1} << 30;
// The largest input either encoder takes: the programs' limit too.
inline constexpr size_t kMaxCompressInputSize = 1040203264;
// Streams of 2 GiB or more are refused: no encoder writes one.
inline constexpr size_t kMaxStreamSize = (size_t{1} << 31) - 1;

// Errors are the kErrorCount largest size_t values, SIZE_MAX for error 1.
constexpr size_t error_result(Error error) noexcept {
  return static_cast<size_t>(0) - static_cast<size_t>(error);
}

constexpr bool is_error(size_t result) noexcept { return result >= error_result(static_cast<Error>(kErrorCount)); }

// Error::kNone when result is a byte count.
constexpr Error error_of(size_t result) noexcept {
  return is_error(result) ? static_cast<Error>(static_cast<size_t>(0) - result) : Error::kNone;
}

// A short English phrase for the error in result, such as "damaged stream";
// "no error" for a byte count. The text is static and never freed.
QUELVORAN_API const char* error_name(size_t result) noexcept;

// The most stream bytes an input of src_size bytes can take under either
// codec (every byte a literal, one header per 31), or
// error_result(Error::kSourceTooLarge) above kMaxCompressInputSize.
constexpr size_t compress_bound(size_t src_size) noexcept {
  return src_size > kMaxCompressInputSize ? error_result(Error::kSourceTooLarge) : src_size + (src_size + 30) / 31;
}

// The same functions for each codec, in namespaces trevalin and morsquet.
//
// compress: encodes src into dst and returns the stream's length; the
//   stream is the one the programs write for the same bytes. Errors:
//   kSourceTooLarge above kMaxCompressInputSize (src is not read);
//   kDestinationTooSmall when the stream is longer than dst_capacity (dst
//   may then hold anything in [0, dst_capacity)); kOutOfMemory. A
//   dst_capacity of compress_bound(src_size) always suffices and spares the
//   scratch stream. Encoding is far slower than decoding.
//
// compress with a workspace: the same, in the caller's workspace of
//   workspace_size() bytes, any alignment, whose contents do not matter and
//   which the call may overwrite; it allocates nothing when dst_capacity is
//   at least the bound. For a caller that compresses many buffers: the
//   workspace is what a compression allocates. A null workspace gives
//   kOutOfMemory. One workspace serves one compression at a time.
//
// decompress: decodes the stream src into dst and returns the decoded
//   length. Reads no byte outside src[0, src_size), reads and writes no byte
//   outside dst[0, dst_capacity), however damaged the stream. Errors:
//   kSourceTooLarge above kMaxStreamSize; kDamagedStream when the stream is
//   damaged anywhere (see Error); else kDestinationTooSmall when it decodes
//   to more than dst_capacity bytes. The decoded bytes are dst[0, result);
//   the decode moves whole blocks where they fit, so bytes after result, up
//   to dst_capacity, may be changed too. On an error dst[0, dst_capacity)
//   holds whatever the decode had reached; nothing beyond it is touched.
//
// decoded_size: the length decompress would return for a large enough dst,
//   or the same kDamagedStream / kSourceTooLarge error, from a walk over
//   the stream's items that copies nothing. Reads only src[0, src_size).
namespace trevalin {

QUELVORAN_API size_t compress(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept;
QUELVORAN_API size_t workspace_size() noexcept;
QUELVORAN_API size_t compress(const void* src, size_t src_size, void* dst, size_t dst_capacity,
                              void* workspace) noexcept;
QUELVORAN_API size_t decompress(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept;
QUELVORAN_API size_t decoded_size(const void* src, size_t src_size) noexcept;

}  // namespace trevalin

namespace morsquet {

QUELVORAN_API size_t compress(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept;
QUELVORAN_API size_t workspace_size() noexcept;
QUELVORAN_API size_t compress(const void* src, size_t src_size, void* dst, size_t dst_capacity,
                              void* workspace) noexcept;
QUELVORAN_API size_t decompress(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept;
QUELVORAN_API size_t decoded_size(const void* src, size_t src_size) noexcept;

}  // namespace morsquet

// The library's version, which may differ from the headers' QUELVORAN_VERSION
// when a program runs against another shared library than it was built with.
QUELVORAN_API const char* version_string() noexcept;

}  // namespace quelvoran
