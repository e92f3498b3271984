#pragma once
// The window movie's picture laid over the client-area picture: the frame
// stretched (nearest pixel) into the movie rectangle in client
// coordinates, clipped to the picture; the rest keeps the last game frame.
#include <cstddef>
#include <cstdint>

#include "movie/movie_laws.h"

namespace kivra::movie {

struct BgraImage {
  std::uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  std::size_t stride = 0;
};

// Returns the number of pixels written.
std::size_t draw_overlay(BgraImage client, const std::uint8_t* frame, int frame_width, int frame_height,
                         const MovieRect& rect);

}  // namespace kivra::movie
