// The AVX2 column plan: which groups of eight columns one or two loads
// serve, and the weights in the lane order of the AVX2 halves. Plain C++,
// so that nothing built for AVX2 is shared with the rest of the program.
#include <algorithm>

#include "graphics/present/smooth_rows.h"

namespace kivra::graphics {

std::vector<SmoothGroup> smooth_groups(const std::vector<SmoothTap>& cols, std::int32_t source_width) {
  // Columns 0 1 4 5 feed the first unpacked half, 2 3 6 7 the second.
  constexpr int lanes[2][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}};
  std::vector<SmoothGroup> out(cols.size() / 8);
  for (std::size_t g = 0; g < out.size(); ++g) {
    const SmoothTap* t = &cols[g * 8];
    SmoothGroup& group = out[g];
    bool all_valid = true;
    std::int32_t lo = source_width, hi = -1;
    for (int j = 0; j < 8; ++j) {
      all_valid = all_valid && t[j].valid;
      lo = std::min(lo, t[j].first);
      hi = std::max(hi, t[j].second);
    }
    for (int span : {8, 16}) {
      if (!all_valid || source_width < span || hi - lo >= span) continue;
      group.span = span;
      group.base = std::min(lo, source_width - span);  // hi stays below base + span
      break;
    }
    for (int j = 0; j < 8; ++j) {
      if (group.span != 0) {
        group.first[j] = t[j].first - group.base;
        group.second[j] = t[j].second - group.base;
      } else {
        group.first[j] = t[j].valid ? t[j].first : -1;
        group.second[j] = t[j].valid ? t[j].second : -1;
      }
    }
    for (int h = 0; h < 2; ++h)
      for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c) {
          const SmoothTap& column = t[lanes[h][k]];
          group.weights[h][k * 4 + c] = static_cast<std::int16_t>(column.valid ? column.weight : 0);
        }
  }
  return out;
}

}  // namespace kivra::graphics
