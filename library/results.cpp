/*
 * Interprets the size_t results of the API and reports the version and the worst-case stream size.
 * The name lookup goes through the code lookup, which goes through the error test, so the reserved
 * range is decided in one place.
 */
#include "library/results.h"

#include "common/buffer_layout.h"
#include "quelvoran/quelvoran.h"

namespace {

using quelvoran::internal::error_result;

// No byte count reaches the reserved range: decoded data is at most 1 GiB
// and a stream at most the bound of the largest input.
static_assert(QUELVORAN_COMPRESS_BOUND(QUELVORAN_MAX_COMPRESS_INPUT_SIZE) <
              static_cast<size_t>(0) - QUELVORAN_ERROR_MAX_CODE);
// The API checks sizes with its own macros while the codecs use these constants, so a change to
// one side alone stops the build.
static_assert(QUELVORAN_MAX_COMPRESS_INPUT_SIZE == kMaxCompressInputBytes);
static_assert(QUELVORAN_COMPRESS_BOUND(kMaxCompressInputBytes) == worst_case_stream_bytes(kMaxCompressInputBytes));
static_assert(QUELVORAN_MAX_DECODED_SIZE == kMaxDecodedBytes);

}  // namespace

extern "C" {

unsigned quelvoran_version_number(void) { return QUELVORAN_VERSION_NUMBER; }

const char* quelvoran_version_string(void) { return QUELVORAN_VERSION_STRING; }

// Code c is stored as 0 - c, so the largest code gives the lowest error value and one comparison
// covers the range.
unsigned quelvoran_is_error(size_t result) { return result >= error_result(QUELVORAN_ERROR_MAX_CODE) ? 1 : 0; }

quelvoran_error_code quelvoran_get_error_code(size_t result) {
  // Subtracting from zero again undoes the encoding: SIZE_MAX gives code 1.
  return quelvoran_is_error(result) != 0 ? static_cast<quelvoran_error_code>(static_cast<size_t>(0) - result)
                                         : QUELVORAN_ERROR_NONE;
}

const char* quelvoran_error_name(size_t result) {
  switch (quelvoran_get_error_code(result)) {
    case QUELVORAN_ERROR_NONE: return "no error";
    case QUELVORAN_ERROR_DAMAGED_STREAM: return "damaged stream";
    case QUELVORAN_ERROR_DESTINATION_TOO_SMALL: return "destination too small";
    case QUELVORAN_ERROR_SOURCE_TOO_LARGE: return "source too large";
    case QUELVORAN_ERROR_OUT_OF_MEMORY: return "out of memory";
    case QUELVORAN_ERROR_WORKSPACE_TOO_SMALL: return "workspace too small";
    // This marks the end of the range, so it shares the fallback text with codes that have no
    // case.
    case QUELVORAN_ERROR_MAX_CODE: break;
  }
  return "unknown error";
}

size_t quelvoran_compress_bound(size_t src_size) {
  return src_size > QUELVORAN_MAX_COMPRESS_INPUT_SIZE ? error_result(QUELVORAN_ERROR_SOURCE_TOO_LARGE)
                                                      : QUELVORAN_COMPRESS_BOUND(src_size);
}

}  // extern "C"
