// kvmovie OUT_DIR: the demo game's opening movie, made from code as its
// pictures and sounds are. opening.ogv is one second of Ogg Theora (66 x 50,
// 30 frames at 30 per second) whose frames show their index as a barcode,
// so a screenshot of a run tells which frame was on screen.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tools/movie_fixtures/theora_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvmovie OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  kivra::movie_fixtures::TheoraMovie movie;
  movie.frames = 30;
  const std::vector<std::uint8_t> bytes = kivra::movie_fixtures::make_theora_movie(movie);
  const auto file = out / "opening.ogv";
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (bytes.empty() || !f) {
    std::fprintf(stderr, "kvmovie: cannot write %s\n", file.string().c_str());
    return 1;
  }
  return 0;
}
