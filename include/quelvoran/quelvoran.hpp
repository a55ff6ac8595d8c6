// Quelvoran for C++17 and later: the C interface of <quelvoran/quelvoran.h>
// under namespaces, with typed errors and, from C++20, std::span overloads.
// Header-only: every function here calls the C function of the same
// contract, which is where the contracts are written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quelvoran/quelvoran.h"

#if __cplusplus >= 202002L && __has_include(<span>)
#include <span>
// Defined to 1 or 0 either way, so test it with #if; #ifdef would be true even where the std::span
// overloads are absent.
#define QUELVORAN_HAS_SPAN 1
#else
#define QUELVORAN_HAS_SPAN 0
#endif

namespace quelvoran {

// The enumerators take the C codes' values, so error_of converts by a plain cast. The fixed
// underlying type keeps that cast defined for a code with no enumerator here, such as 6, so a
// switch over Error needs a default. QUELVORAN_ERROR_MAX_CODE has no counterpart because it bounds
// the range and is not an error.
enum class Error : int {
  kNone = QUELVORAN_ERROR_NONE,
  kDamagedStream = QUELVORAN_ERROR_DAMAGED_STREAM,
  kDestinationTooSmall = QUELVORAN_ERROR_DESTINATION_TOO_SMALL,
  kSourceTooLarge = QUELVORAN_ERROR_SOURCE_TOO_LARGE,
  kOutOfMemory = QUELVORAN_ERROR_OUT_OF_MEMORY,
  kWorkspaceTooSmall = QUELVORAN_ERROR_WORKSPACE_TOO_SMALL,
};

inline constexpr size_t kMaxDecodedSize = QUELVORAN_MAX_DECODED_SIZE;
// The bound at this limit is 1040203264 + 33554944 = 1073758208 bytes, which still lies below
// kMaxStreamSize.
inline constexpr size_t kMaxCompressInputSize = QUELVORAN_MAX_COMPRESS_INPUT_SIZE;
inline constexpr size_t kMaxStreamSize = QUELVORAN_MAX_STREAM_SIZE;

// The result that carries error: (size_t)-code.
constexpr size_t error_result(Error error) noexcept { return static_cast<size_t>(0) - static_cast<size_t>(error); }

// Test each result before using it as a length: an error is a huge size_t, kDamagedStream being
// SIZE_MAX itself.
inline bool is_error(size_t result) noexcept { return quelvoran_is_error(result) != 0; }
// Error::kNone for a byte count; a code of a later version as it is.
inline Error error_of(size_t result) noexcept { return static_cast<Error>(quelvoran_get_error_code(result)); }
// Takes a whole result, not a code. To name an Error, pass error_result(error); the bare number 2
// would read as a count of two bytes.
inline const char* error_name(size_t result) noexcept { return quelvoran_error_name(result); }

// The bound as a constant expression, or the kSourceTooLarge error.
constexpr size_t compress_bound(size_t src_size) noexcept {
  // The limit is tested first because the macro is only meant for sizes up to it. Within it, 31
  // bytes give 32 and 32 bytes give 34, as the last byte needs a second header. Above it the value
  // is an error, so check it before allocating that much.
  return src_size > kMaxCompressInputSize ? error_result(Error::kSourceTooLarge) : QUELVORAN_COMPRESS_BOUND(src_size);
}

inline unsigned version_number() noexcept { return quelvoran_version_number(); }
inline const char* version_string() noexcept { return quelvoran_version_string(); }

// The Trevalin codec; contracts as quelvoran_trevalin_* in <quelvoran/quelvoran.h>.
namespace trevalin {

inline size_t compress(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept {
  return quelvoran_trevalin_compress(src, src_size, dst, dst_capacity);
}
inline size_t workspace_size() noexcept { return quelvoran_trevalin_workspace_size(); }
// Here a null workspace is the kWorkspaceTooSmall error, unlike in compress_threaded, where null
// asks for an allocation.
inline size_t compress(const void* src, size_t src_size, void* dst, size_t dst_capacity, void* workspace,
                       size_t workspace_bytes) noexcept {
  return quelvoran_trevalin_compress_with_workspace(src, src_size, dst, dst_capacity, workspace, workspace_bytes);
}
inline size_t decompress(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept {
  return quelvoran_trevalin_decompress(src, src_size, dst, dst_capacity);
}
// Call this before decompress to size dst, and check it with is_error first.
inline size_t decoded_size(const void* src, size_t src_size) noexcept {
  return quelvoran_trevalin_decoded_size(src, src_size);
}
// Ask with the same threads value that compress_threaded will get: 4 threads need about 83 + 4 *
// 3.5 = 97 MiB, far more than one thread does.
inline size_t threaded_workspace_size(unsigned threads) noexcept {
  return quelvoran_trevalin_threaded_workspace_size(threads);
}
// workspace null: one is allocated for the call.
inline size_t compress_threaded(const void* src, size_t src_size, void* dst, size_t dst_capacity, unsigned threads,
                                void* workspace = nullptr, size_t workspace_bytes = 0) noexcept {
  return quelvoran_trevalin_compress_threaded(src, src_size, dst, dst_capacity, threads, workspace, workspace_bytes);
}

#if QUELVORAN_HAS_SPAN
// The span overloads forward to the pointer ones, told apart by argument count. An empty span may
// carry a null pointer, which the C contract allows for size 0.
inline size_t compress(std::span<const uint8_t> src, std::span<uint8_t> dst) noexcept {
  return compress(src.data(), src.size(), dst.data(), dst.size());
}
// An empty workspace span does not fall back to allocating; it gives kWorkspaceTooSmall.
inline size_t compress(std::span<const uint8_t> src, std::span<uint8_t> dst, std::span<uint8_t> workspace) noexcept {
  return compress(src.data(), src.size(), dst.data(), dst.size(), workspace.data(), workspace.size());
}
// dst keeps its full length; the decoded bytes are its first result bytes, once is_error has ruled
// out a failure.
inline size_t decompress(std::span<const uint8_t> src, std::span<uint8_t> dst) noexcept {
  return decompress(src.data(), src.size(), dst.data(), dst.size());
}
inline size_t decoded_size(std::span<const uint8_t> src) noexcept { return decoded_size(src.data(), src.size()); }
#endif

}  // namespace trevalin

// The Morsquet codec; contracts as quelvoran_morsquet_* in <quelvoran/quelvoran.h>.
namespace morsquet {

inline size_t compress(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept {
  return quelvoran_morsquet_compress(src, src_size, dst, dst_capacity);
}
// Differs from Trevalin's size, so size a lent workspace from the namespace whose compress will
// use it.
inline size_t workspace_size() noexcept { return quelvoran_morsquet_workspace_size(); }
inline size_t compress(const void* src, size_t src_size, void* dst, size_t dst_capacity, void* workspace,
                       size_t workspace_bytes) noexcept {
  return quelvoran_morsquet_compress_with_workspace(src, src_size, dst, dst_capacity, workspace, workspace_bytes);
}
// The signature matches trevalin::decompress and the stream does not name its codec, so a call in
// the wrong namespace compiles and may even decode without error.
inline size_t decompress(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept {
  return quelvoran_morsquet_decompress(src, src_size, dst, dst_capacity);
}
inline size_t decoded_size(const void* src, size_t src_size) noexcept {
  return quelvoran_morsquet_decoded_size(src, src_size);
}
// Grows by about 16.5 MiB a thread above one, so 4 threads need about 66 MiB.
inline size_t threaded_workspace_size(unsigned threads) noexcept {
  return quelvoran_morsquet_threaded_workspace_size(threads);
}
// workspace null: one is allocated for the call.
inline size_t compress_threaded(const void* src, size_t src_size, void* dst, size_t dst_capacity, unsigned threads,
                                void* workspace = nullptr, size_t workspace_bytes = 0) noexcept {
  return quelvoran_morsquet_compress_threaded(src, src_size, dst, dst_capacity, threads, workspace, workspace_bytes);
}

#if QUELVORAN_HAS_SPAN
inline size_t compress(std::span<const uint8_t> src, std::span<uint8_t> dst) noexcept {
  return compress(src.data(), src.size(), dst.data(), dst.size());
}
inline size_t compress(std::span<const uint8_t> src, std::span<uint8_t> dst, std::span<uint8_t> workspace) noexcept {
  return compress(src.data(), src.size(), dst.data(), dst.size(), workspace.data(), workspace.size());
}
inline size_t decompress(std::span<const uint8_t> src, std::span<uint8_t> dst) noexcept {
  return decompress(src.data(), src.size(), dst.data(), dst.size());
}
inline size_t decoded_size(std::span<const uint8_t> src) noexcept { return decoded_size(src.data(), src.size()); }
#endif

}  // namespace morsquet

}  // namespace quelvoran
