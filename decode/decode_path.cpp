#include "decode/decode_path.h"

#include <atomic>

namespace {

// kUnset until the first decode asks. Any number of threads may decode at
// once, so the choice is an atomic; relaxed order suffices, as it guards no
// other data, and a relaxed load is a plain load on x86-64 and AArch64.
enum class Choice : uint8_t { kUnset, kPortable, kAvx2 };
std::atomic<Choice> g_choice{Choice::kUnset};

Choice choice_of(DecodePath path) { return path == DecodePath::kAvx2 ? Choice::kAvx2 : Choice::kPortable; }

}  // namespace

bool decode_path_available(DecodePath path) {
  if (path == DecodePath::kPortable) return true;
#if QUELVORAN_DECODE_HAS_AVX2_PATH
  if (path == DecodePath::kAvx2) {
    // Also true only when the operating system saves the 256-bit registers.
    // The path's token and count cuts are BMI1 and BMI2 instructions.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  }
#endif
  return false;
}

DecodePath best_decode_path() {
  return decode_path_available(DecodePath::kAvx2) ? DecodePath::kAvx2 : DecodePath::kPortable;
}

DecodePath active_decode_path() {
  Choice choice = g_choice.load(std::memory_order_relaxed);
  if (choice == Choice::kUnset) [[unlikely]] {
    // Threads that meet here at once all find the same best path; the
    // exchange keeps a path set meanwhile by use_decode_path.
    Choice unset = Choice::kUnset;
    choice = choice_of(best_decode_path());
    if (!g_choice.compare_exchange_strong(unset, choice, std::memory_order_relaxed)) choice = unset;
  }
  return choice == Choice::kAvx2 ? DecodePath::kAvx2 : DecodePath::kPortable;
}

bool use_decode_path(DecodePath path) {
  if (!decode_path_available(path)) return false;
  g_choice.store(choice_of(path), std::memory_order_relaxed);
  return true;
}

const char* decode_path_name(DecodePath path) { return path == DecodePath::kAvx2 ? "avx2" : "portable"; }
