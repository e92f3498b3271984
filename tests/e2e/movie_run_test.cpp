// A layer movie in a whole headless run on the fake clock: the picture the
// run presents at its last frame (and writes with --screenshot) shows the
// movie frame that belongs to the time, from a loose file or from a pack,
// and the last frame stays once the movie has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/modules/movie_module.h"
#include "resources/pack_writer.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/pictures.h"
#include "tools/fixture/game_folder.h"
#include "tools/movie_fixtures/theora_fixture.h"

namespace kivra::e2e {
namespace {

int barcode_in(const Picture& p) {
  std::vector<std::uint8_t> bgra;
  for (const Rgb& c : p.pixels)
    bgra.insert(bgra.end(), {std::uint8_t(c.b), std::uint8_t(c.g), std::uint8_t(c.r), 255});
  return movie_fixtures::read_barcode(bgra.data(), std::size_t(p.width) * 4, 66, 50);
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

TEST(MovieRun, TheScreenshotShowsTheMovieFrameOfTheClock) {
  const std::vector<std::uint8_t> movie = movie_fixtures::make_theora_movie({});
  for (bool packed : {false, true}) {
    fixture::GameFolder game(R"(.config width=128 height=96 title="movie"
.label SYSTEM_START
set_layer name="mv" number=0 file="canvas.png" order=1
layer_movie name="mv" number=0 file="movie/op.ogv"
loop
  wait frames=1
end
)");
    ASSERT_TRUE(write_solid_png(game.path() / "canvas.png", 66, 50, {0, 0, 0}));
    if (packed) {
      PackWriteResult r = write_pack({{"movie\\op.ogv", movie}});
      ASSERT_TRUE(r.ok) << r.error;
      write_file(game.path() / "pac" / "movie.kpf", r.image.bytes);
    } else {
      write_file(game.path() / "movie" / "op.ogv", movie);
    }
    for (std::uint64_t frames : {std::uint64_t{2}, std::uint64_t{20}, std::uint64_t{150}}) {
      const auto shot = game.path() / ("shot" + std::to_string(frames) + ".png");
      GameRun run(game.path(), frames, shot.string());
      // The frame each movie stage showed, read as the stage ends.
      int shown = -1;
      bool ended = false;
      auto& stage = run.engine->frame_stage(FrameStageId::movie);
      stage = [&, inner = stage] {
        const int r = inner();
        const auto& m = run.modules().movies.context().layer_movie;
        if (m) shown = m->reader().shown();
        ended = shown >= 0 && !m;
        return r;
      };
      ASSERT_EQ(run.run(), 0) << run.output();
      const int expected = ended ? 44 : shown;
      if (frames == 150) {
        EXPECT_TRUE(ended) << "a 1.5 s movie has ended after 150 frames";
      }
      if (frames == 20) {
        EXPECT_GT(shown, 1);
      }
      EXPECT_EQ(barcode_in(read_png(shot)), expected) << (packed ? "packed, " : "loose, ") << frames << " frames";
    }
  }
}

}  // namespace
}  // namespace kivra::e2e
