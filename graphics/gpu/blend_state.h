#pragma once
// The GL blend state and shader combiner of each blend mode. With w the
// texel's alpha times the layer's opacity:
//   0 normal     src·w + dst·(1 − w)
//   1 add        dst + src·w
//   2 subtract   dst − src·o·w (opacity counted twice, as the original
//                renderer does; the CPU compositor subtracts the other way,
//                source minus target)
//   3 multiply   dst · mix(1, src, w)
//   5 screen     dst + mix(0, src, w)·(1 − dst)
//   6 lighten    max(dst, mix(0, src, w))
//   7 darken     min(dst, mix(1, src, w))
//   9 exclusion  s·(1 − dst) + dst·(1 − s), s = mix(0, src, w)
// Modes 6 and 9 fade toward their neutral colour by alpha, so transparent
// pixels leave the target as it is. Lighten and darken match the CPU
// compositor for opaque pixels only (a max or min of the faded source is
// not the CPU's faded max or min). Modes without a fixed-function mapping
// (4, 8, 10-18) draw as normal; `mapped` is false for them so the renderer
// warns once.
#include <cstdint>

namespace kivra::graphics::gpu {

// How the fragment shader turns texel and opacity into the blended colour.
enum class Combiner : std::int32_t {
  alpha_weighted = 0,  // rgb = texel, a = texel.a · opacity
  faded_both = 1,      // rgba = texel · opacity
  toward_white = 2,    // rgb = mix(1, texel, texel.a · opacity)
  toward_black = 3,    // rgb = mix(0, texel, texel.a · opacity)
};

struct BlendState {
  unsigned source = 0, destination = 0, equation = 0;  // GL enums
  Combiner combiner = Combiner::alpha_weighted;
  bool mapped = true;
};

BlendState blend_state_for(int mode);

}  // namespace kivra::graphics::gpu
