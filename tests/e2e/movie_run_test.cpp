// A layer movie in a whole headless run on the fake clock: the picture the
// run presents at its last frame (and writes with --screenshot) shows the
// movie frame that belongs to the time, from a loose file or from a pack,
// and the last frame stays once the movie has ended. A window movie's
// picture lies over the game's, whether the game goes on drawing beneath
// it or not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/modules/movie_module.h"
#include "resources/pack_writer.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/pictures.h"
#include "tools/fixture/game_folder.h"
#include "tools/movie_fixtures/ffmpeg_fixture.h"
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

TEST(MovieRun, TheWindowMovieLiesOverThePresentedPictureWhetherTheGameDrawsOrNot) {
  constexpr int kMovieX = 32, kMovieY = 16, kMovieW = 64, kMovieH = 48;  // the movie's own size: 1:1
  constexpr Rgb kBackground{0x20, 0x40, 0x60}, kDot{200, 100, 50};
  const std::vector<std::uint8_t> movie = movie_fixtures::make_ffmpeg_movie({.frames = 60, .sound = false});
  struct Case {
    const char* name;
    const char* drawing;  // the draw-during-movie switch
    bool game_draws;
    bool stopped;  // the movie is stopped after a few frames
  };
  const Case cases[] = {{"drawing", "system function=27\n", true, false},
                        {"still", "", false, false},
                        {"stopped", "", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dot starts left of the movie and moves into it, one pixel a frame.
    const std::string script = std::string(R"(.config width=128 height=96 title="window movie"
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name="dot" number=0 file="dot.png" order=2 x=4 y=30
wait frames=1
)") + c.drawing + "movie file=\"op.mpg\" x=32 y=16 width=64 height=48 play=1\n" +
                               (c.stopped ? "wait frames=5\nmovie_stop\n" : "") + R"(loop
  set_layer name="dot" number=0 x+=1
  wait frames=1
end
)";
    fixture::GameFolder game(script);
    ASSERT_TRUE(write_solid_png(game.path() / "bg.png", 128, 96, kBackground));
    ASSERT_TRUE(write_solid_png(game.path() / "dot.png", 8, 6, kDot));
    write_file(game.path() / "op.mpg", movie);
    const auto shot = game.path() / "shot.png";
    GameRun run(game.path(), 24, shot.string());
    // The movie frame each frame shows, as the movie stage ends.
    int shown = -1;
    auto& stage = run.engine->frame_stage(FrameStageId::movie);
    stage = [&, inner = stage] {
      const int r = inner();
      const movie::MovieFrame* f = run.modules().movies.window_player()->picture();
      shown = f ? movie_fixtures::read_barcode(f->bgra.data(), std::size_t(f->width) * 4, f->width, f->height) : -1;
      return r;
    };
    ASSERT_EQ(run.run(), 0) << run.output();
    const Picture file = read_png(shot);
    ASSERT_EQ(file.width, 128);
    if (c.stopped) {
      // The game's picture comes back where the movie was.
      EXPECT_EQ(shown, -1);
      EXPECT_EQ(file.count(kBackground) + file.count(kDot), std::size_t(128 * 96));
      continue;
    }
    ASSERT_GT(shown, 0) << "the movie plays at the last frame\n" << run.output();
    std::vector<std::uint8_t> bgra;
    for (int y = kMovieY; y < kMovieY + kMovieH; ++y)
      for (int x = kMovieX; x < kMovieX + kMovieW; ++x) {
        const Rgb p = file.at(x, y);
        bgra.insert(bgra.end(), {std::uint8_t(p.b), std::uint8_t(p.g), std::uint8_t(p.r), 255});
      }
    EXPECT_EQ(movie_fixtures::read_barcode(bgra.data(), std::size_t(kMovieW) * 4, kMovieW, kMovieH), shown);
    // Beside the movie: the game's last picture, the dot moved on only while the game draws.
    EXPECT_EQ(file.at(5, 5), kBackground);
    EXPECT_EQ(file.at(6, 32), c.game_draws ? kBackground : kDot);
    EXPECT_EQ(file.at(kMovieX - 1, 32), c.game_draws ? kDot : kBackground);
  }
}

}  // namespace
}  // namespace kivra::e2e
