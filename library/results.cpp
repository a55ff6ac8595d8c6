/*
 * Turns a result into static text through error_of, so any byte count reads as "no error" and
 * SIZE_MAX, error 1, as "damaged stream".
 */
#include "quelvoran/quelvoran.h"

namespace quelvoran {

const char* error_name(size_t result) noexcept {
  switch (error_of(result)) {
    case Error::kNone: return "no error";
    case Error::kDamagedStream: return "damaged stream";
    case Error::kDestinationTooSmall: return "destination too small";
    case Error::kSourceTooLarge: return "source too large";
    case Error::kOutOfMemory: return "out of memory";
  }
  return "unknown error";
}

const char* version_string() noexcept { return QUELVORAN_VERSION; }

}  // namespace quelvoran
