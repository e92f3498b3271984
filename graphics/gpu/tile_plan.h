#pragma once
// How an image is cut into power-of-two textures: columns left to right,
// rows top to bottom, at most 32 of each. A column is the smallest power
// of two holding what is left of the width (16 to 8192), cut down to the
// device's, the configured and the layer's texture limits; an image
// narrower than 512 gets one 512 column. Rows follow the same rule without
// the 512 one. Each tile knows the part of the image it holds (its used
// size), so the padding beyond it is never sampled as image.
#include <cstdint>
#include <string>
#include <vector>

namespace kivra::graphics::gpu {

inline constexpr int max_tile_columns = 32;
inline constexpr int max_tile_rows = 32;

struct TileLimits {
  int device_max = 8192;  // the context's largest texture side
  int configured = 0;     // the settings' texture-size limit; 0: none
  int layer = 0;          // the layer's own limit; 0: none
};

struct Tile {
  int x = 0, y = 0;                    // top-left in the image
  int width = 0, height = 0;           // the texture's size (powers of two)
  int used_width = 0, used_height = 0; // image pixels in it
};

struct TilePlan {
  bool ok = false;
  std::string error;                   // the message box text when not ok
  std::vector<int> columns, rows;      // texture widths and heights
  std::vector<Tile> tiles;             // row by row
};

TilePlan plan_tiles(int image_width, int image_height, const TileLimits& limits);

}  // namespace kivra::graphics::gpu
