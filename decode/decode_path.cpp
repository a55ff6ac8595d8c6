#include "decode/decode_path.h"

namespace {

// One thread decodes, so a plain variable serves; kUnset until the first
// decode asks.
enum class Choice : uint8_t { kUnset, kPortable, kAvx2 };
Choice g_choice = Choice::kUnset;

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
  if (g_choice == Choice::kUnset) [[unlikely]]
    use_decode_path(best_decode_path());
  return g_choice == Choice::kAvx2 ? DecodePath::kAvx2 : DecodePath::kPortable;
}

bool use_decode_path(DecodePath path) {
  if (!decode_path_available(path)) return false;
  g_choice = path == DecodePath::kAvx2 ? Choice::kAvx2 : Choice::kPortable;
  return true;
}

const char* decode_path_name(DecodePath path) { return path == DecodePath::kAvx2 ? "avx2" : "portable"; }
