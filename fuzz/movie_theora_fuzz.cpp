// Arbitrary bytes as an Ogg Theora movie: opened, then frames asked for in
// the orders a layer movie asks (forward, repeated, far ahead, backwards).
// No crash, no overrun; an opened movie's size is within the limits and its
// picture buffer always holds width x height pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "movie/theora_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kivra::movie::TheoraReader;
  std::string error;
  auto r = TheoraReader::open(std::span<const std::uint8_t>(data, size), error);
  if (!r) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (r->width() < 1 || r->height() < 1 || r->width() > kivra::movie::max_movie_side ||
      r->height() > kivra::movie::max_movie_side)
    std::abort();
  if (r->pixels().size() != std::size_t(r->width()) * std::size_t(r->height()) * 4) std::abort();
  const int n = r->frame_count();
  for (int f : {0, 0, 1, 2, n / 2, n - 1, 1, n})
    if (r->decode(f) && r->shown() != f) std::abort();
  return 0;
}
