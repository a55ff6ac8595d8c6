// QUELVORAN_REQUIRE(condition): a precondition or invariant that the code
// relies on. The "debug" build (QUELVORAN_CHECK_INVARIANTS) aborts with the
// file, line and condition when it fails; every other build compiles it to
// nothing, so it costs the product no instruction.
#pragma once

#if defined(QUELVORAN_CHECK_INVARIANTS) && QUELVORAN_CHECK_INVARIANTS

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void quelvoran_invariant_failed(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
  std::abort();
}

#define QUELVORAN_REQUIRE(condition) \
  ((condition) ? static_cast<void>(0) : quelvoran_invariant_failed(__FILE__, __LINE__, #condition))

#else

#define QUELVORAN_REQUIRE(condition) static_cast<void>(0)

#endif
