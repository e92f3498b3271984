#pragma once
// Perspective placement: where a picture at some depth lands on the screen
// and how much it is scaled, from an integer parameter set I[0..6] and a
// real one R[0..30] (indexes as the scripts lay them out; R[0..2] unused).
// Depths scale by 2 for every 100 units; I[5]/I[6] put the origin at half
// their values. Pure arithmetic in doubles.
#include <array>

namespace kivra::vm::library {

struct PerspectiveInput {
  std::array<double, 7> i{};
  std::array<double, 31> r{};
};

struct Placement {
  double x = 0, y = 0, scale_x = 0, scale_y = 0;
};

Placement place_in_perspective(const PerspectiveInput& in);

}  // namespace kivra::vm::library
