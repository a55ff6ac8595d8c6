// fast_search: the encoders' exact leftmost search, one vector pass per call.
//
// The encoders keep no index: for the bytes at the current position they
// scan the window for the leftmost earlier copy. Once the window is full most
// positions have no copy, so the scan reads the whole window and its speed is
// the speed of reading memory. bigram_search reads at most a few bytes per
// start but branches on each; this search instead tests 32 starts at once.
//
// Filter. For a block of starts base .. base + 31 it loads the 32 haystack
// bytes at base + a and the 32 at base + b, compares them with needle[a] and
// needle[b] broadcast across a vector, and ANDs the results: one lane per
// start. A start whose lane is clear holds a byte unlike the needle's and
// cannot be an occurrence; every occurrence keeps its lane. The surviving
// lanes are confirmed in increasing order with full 8-byte compares, so the
// first one confirmed is the leftmost occurrence: the same answer as a plain
// left-to-right scan, and as bigram_search. a and b are the needle's two
// ends; a third byte joins them when the two let through more than about one
// non-occurrence per 1,024 starts, as text does, since a failed confirm (a
// mispredicted branch) costs more than the extra compares.
//
// Speed. Most blocks hold no survivor, so two blocks share one test, and the
// loads of byte a are aligned, which keeps them from splitting across cache
// lines: the first block is scanned unaligned, then the scan steps to the
// next aligned start.
//
// Bounds. Start i may read haystack[i, i + n) and no further. A block reads up
// to base + 31 + b with b < n, inside the last start's bytes, so full blocks
// never over-read. The starts left over at the end get one more block that
// ends at the last start and overlaps the one before it, its repeated lanes
// masked off; when there are fewer than 32 starts in all, a scalar loop
// tests them one by one.
//
// Trevalin's two needles. An occurrence of the 16-byte needle is one of its
// first 8 bytes at the same start, so the leftmost 8-byte occurrence h lies at
// or before every 16-byte one. The scan finds h with the 8-byte filter, tests
// the 16 bytes there, and if they differ goes on from h + 1 with a filter on
// needle[0] and needle[15]: one pass over the window, never two.
//
// Morsquet's banned distances. distance_base - i is a multiple of 8 exactly
// when i mod 8 equals distance_base mod 8, one start in every 8. Those lanes
// are cleared in each block before any test, so data repeating every 8
// bytes, the worst case for restarting a search after each rejection, costs
// no more than any other data.
//
// Dispatch. The first search picks the AVX2 table when the processor has
// AVX2, else SSE2 on x86-64, else the portable one; use_search_path swaps it.
// The library's callers may encode on several threads at once, and each may
// be the first to search, so the choice is an atomic; a relaxed load costs
// what a plain one does.
#include "search/fast_search.h"

#include <atomic>

#include "search/search_kernels.h"

namespace {

std::atomic<const SearchKernels*> g_active_kernels{nullptr};
std::atomic<SearchPath> g_active_path{SearchPath::kPortable};

const SearchKernels& kernels_of(SearchPath path) {
#if QUELVORAN_SEARCH_HAS_X86_PATHS
  if (path == SearchPath::kAvx2) return kAvx2SearchKernels;
  if (path == SearchPath::kSse2) return kSse2SearchKernels;
#endif
  (void)path;
  return kPortableSearchKernels;
}

const SearchKernels& active_kernels() {
  const SearchKernels* kernels = g_active_kernels.load(std::memory_order_relaxed);
  if (kernels == nullptr) [[unlikely]] {
    use_search_path(best_search_path());
    kernels = g_active_kernels.load(std::memory_order_relaxed);
  }
  return *kernels;
}

}  // namespace

uint32_t fast_search(const uint8_t* haystack, uint32_t haystack_length, const uint8_t* needle,
                     uint32_t n) {
  return active_kernels().search(haystack, haystack_length, needle, n);
}

SearchHit fast_search_16_or_8(const uint8_t* haystack, uint32_t count16, uint32_t count8,
                              const uint8_t* needle) {
  return active_kernels().search_16_or_8(haystack, count16, count8, needle);
}

uint32_t fast_search_8_skipping_multiples_of_8(const uint8_t* haystack, uint32_t count,
                                               const uint8_t* needle, uint32_t distance_base) {
  return active_kernels().search_8_skipping_multiples_of_8(haystack, count, needle,
                                                           distance_base);
}

bool search_path_available(SearchPath path) {
  if (path == SearchPath::kPortable) return true;
#if QUELVORAN_SEARCH_HAS_X86_PATHS
  if (path == SearchPath::kSse2) return true;
  if (path == SearchPath::kAvx2) {
    // Also true only when the operating system saves the 256-bit registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }
#endif
  return false;
}

SearchPath best_search_path() {
  if (search_path_available(SearchPath::kAvx2)) return SearchPath::kAvx2;
  if (search_path_available(SearchPath::kSse2)) return SearchPath::kSse2;
  return SearchPath::kPortable;
}

SearchPath active_search_path() {
  active_kernels();
  return g_active_path.load(std::memory_order_relaxed);
}

bool use_search_path(SearchPath path) {
  if (!search_path_available(path)) return false;
  g_active_kernels.store(&kernels_of(path), std::memory_order_relaxed);
  g_active_path.store(path, std::memory_order_relaxed);
  return true;
}

const char* search_path_name(SearchPath path) {
  switch (path) {
    case SearchPath::kAvx2:
      return "avx2";
    case SearchPath::kSse2:
      return "sse2";
    case SearchPath::kPortable:
      return "portable";
  }
  return "unknown";
}
