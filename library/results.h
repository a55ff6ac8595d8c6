// Byte counts and error codes as the public API returns them.
#pragma once

#include <cstddef>

#include "quelvoran/quelvoran.h"

namespace quelvoran::internal {

// The result that carries code: (size_t)-code, at the top of size_t.
constexpr size_t error_result(quelvoran_error_code code) { return static_cast<size_t>(0) - static_cast<size_t>(code); }

}  // namespace quelvoran::internal
