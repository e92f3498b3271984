#include "graphics/compositor/row_routines.h"

namespace kivra::graphics {

const char* row_tier_name(RowTier tier) {
  switch (tier) {
    case RowTier::scalar: return "scalar";
    case RowTier::sse2: return "sse2";
    case RowTier::avx2: return "avx2";
  }
  return "scalar";
}

bool row_tier_supported(RowTier tier) {
  switch (tier) {
    case RowTier::scalar: return true;
#if defined(KIVRA_X86_SIMD)
    case RowTier::sse2: return __builtin_cpu_supports("sse2");
    case RowTier::avx2: return __builtin_cpu_supports("avx2");
#else
    default: return false;
#endif
  }
  return false;
}

ProcessorFeatures processor_features() {
  ProcessorFeatures f;
#if defined(KIVRA_X86_SIMD)
  f.sse = __builtin_cpu_supports("sse");
  f.sse2 = __builtin_cpu_supports("sse2");
  f.avx2 = __builtin_cpu_supports("avx2");
#endif
  return f;
}

RowTier choose_row_tier(bool allow_sse, bool allow_sse2, ProcessorFeatures f, std::optional<RowTier> forced) {
  auto has = [&f](RowTier t) {
    return t == RowTier::scalar || (t == RowTier::sse2 && f.sse2) || (t == RowTier::avx2 && f.avx2 && f.sse2);
  };
  if (forced) {
    for (RowTier t = *forced; t != RowTier::scalar; t = static_cast<RowTier>(static_cast<int>(t) - 1))
      if (has(t)) return t;
    return RowTier::scalar;
  }
  // Our SIMD tiers need SSE2 whichever switch allowed SIMD.
  const bool simd = (f.sse && allow_sse) || (f.sse2 && allow_sse2);
  if (!simd) return RowTier::scalar;
  if (has(RowTier::avx2)) return RowTier::avx2;
  if (has(RowTier::sse2)) return RowTier::sse2;
  return RowTier::scalar;
}

RowTier best_row_tier(bool allow_sse, bool allow_sse2) {
  if (!allow_sse && !allow_sse2) return RowTier::scalar;
  if (row_tier_supported(RowTier::avx2)) return RowTier::avx2;
  if (row_tier_supported(RowTier::sse2)) return RowTier::sse2;
  return RowTier::scalar;
}

const RowRoutines& row_routines(RowTier tier) {
  if (!row_tier_supported(tier)) return scalar_row_routines();
#if defined(KIVRA_X86_SIMD)
  // Named only under the switch, so a build without it needs no definition of these tables.
  if (tier == RowTier::avx2) return avx2_row_routines();
  if (tier == RowTier::sse2) return sse2_row_routines();
#endif
  return scalar_row_routines();
}

}  // namespace kivra::graphics
