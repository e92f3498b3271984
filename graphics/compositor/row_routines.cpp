/*
 * Picks the routine table for a tier, asking the processor at run time which tiers it can run.
 * Choosing a tier and fetching its table both go through the same support check, so a tier that
 * did not come from the choice is tested too. Without KIVRA_X86_SIMD only the scalar tier passes.
 */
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
