// What the player sees: the engine configuration's screen size and title
// reach the window, scripts' layers reach the presented picture (scaled and
// letterboxed when the window's client area has another size), and
// --screenshot writes the picture presented at the last frame. Expected
// pixels are computed here from the images the test draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless_window.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/pictures.h"
#include "tools/fixture/game_folder.h"
#include "tools/frame_archive/frame_archive_writer.h"

namespace kivra::e2e {
namespace {

constexpr int kScreenW = 128, kScreenH = 96;  // the smallest width a game may ask for
constexpr int kDotW = 8, kDotH = 6;

constexpr Rgb kBackground{0x20, 0x40, 0x60};
constexpr Rgb kDot{200, 100, 50};
constexpr Rgb kBlack{0, 0, 0};

// A source pixel drawn at an opacity below 256 over d, per channel.
int faded(int d, int s, int opacity) { return d + ((opacity * (s - d)) >> 8); }

// The screen with the dot's top-left at (x, y) drawn at `opacity` (0: no dot).
Rgb expected_at(int px, int py, int x, int y, int opacity) {
  if (opacity == 0 || px < x || py < y || px >= x + kDotW || py >= y + kDotH) return kBackground;
  if (opacity >= 256) return kDot;
  return {faded(kBackground.r, kDot.r, opacity), faded(kBackground.g, kDot.g, opacity),
          faded(kBackground.b, kDot.b, opacity)};
}

// Window 0's picture after each present, kept past the run: the picture
// lives in the window, which goes at shut-down.
class Shown {
public:
  explicit Shown(GameRun& run) {
    auto present = run.engine->frame_stage(FrameStageId::present);
    run.engine->frame_stage(FrameStageId::present) = [this, present, &e = *run.engine] {
      const int r = present();
      if (auto frame = e.presented_frame())
        last_ = picture_of(frame->pixels, frame->width, frame->height, std::size_t(frame->width) * 4);
      return r;
    };
  }
  const Picture& picture() const { return last_; }

private:
  Picture last_;
};

// A background and a layer set holding a dot: the set moves twice, the dot
// fades, the set is deleted. The dot's screen place is the set's plus its own.
struct DotGame {
  DotGame()
      : game(R"(.config width=128 height=96 title="dots"
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name="group/" width=64 height=48 order=2 x=4 y=2
set_layer name="group/dot" number=0 file="dot.png" order=1 x=6 y=3
wait frames=1
set_layer name="group/" x+=6 y+=4
wait frames=1
set_layer name="group/" x+=5 y+=1
wait frames=1
set_layer name="group/dot" number=0 opacity=128
wait frames=1
delete_layer name="group/"
loop
  wait frames=1
end
)") {
    EXPECT_TRUE(write_solid_png(game.path() / "bg.png", kScreenW, kScreenH, kBackground));
    EXPECT_TRUE(write_solid_png(game.path() / "dot.png", kDotW, kDotH, kDot));
  }
  fixture::GameFolder game;
};

TEST(Presentation, EachFramesPictureIsPresentedAndTheScreenshotIsThatPicture) {
  DotGame dots;
  struct Case {
    std::uint64_t frames;
    int x, y, opacity;
  };
  for (const Case& c : {Case{1, 10, 5, 256}, Case{2, 16, 9, 256}, Case{3, 21, 10, 256}, Case{4, 21, 10, 128},
                        Case{6, 0, 0, 0}}) {
    const auto shot = dots.game.path() / ("shot" + std::to_string(c.frames) + ".png");
    GameRun run(dots.game.path(), c.frames, shot.string());
    Shown last(run);
    ASSERT_EQ(run.run(), 0) << run.output();
    const Picture shown = last.picture();
    ASSERT_EQ(shown.width, kScreenW) << c.frames;
    ASSERT_EQ(shown.height, kScreenH) << c.frames;
    int wrong = 0;
    for (int y = 0; y < kScreenH; ++y)
      for (int x = 0; x < kScreenW; ++x)
        if (shown.at(x, y) != expected_at(x, y, c.x, c.y, c.opacity) && wrong++ < 3)
          ADD_FAILURE() << "frame " << c.frames << " pixel " << x << "," << y << " is " << shown.at(x, y)
                        << ", expected " << expected_at(x, y, c.x, c.y, c.opacity);
    const Picture file = read_png(shot);
    ASSERT_EQ(file.width, kScreenW) << c.frames;
    ASSERT_EQ(file.height, kScreenH) << c.frames;
    EXPECT_TRUE(file.pixels == shown.pixels) << "the screenshot of frame " << c.frames << " differs";
  }
}

TEST(Presentation, TheConfiguredScreenSizeAndTitleMakeTheWindow) {
  DotGame dots;
  GameRun run(dots.game.path(), 2);
  // The window lives as long as the run: look at it while frames are presented.
  std::string title;
  platform::Size size;
  bool visible = false;
  auto present = run.engine->frame_stage(FrameStageId::present);
  run.engine->frame_stage(FrameStageId::present) = [&, &e = *run.engine] {
    if (auto* w = dynamic_cast<platform::HeadlessWindow*>(e.main_window())) {
      title = w->title();
      size = w->size();
      visible = w->visible();
    }
    return present();
  };
  ASSERT_EQ(run.run(), 0) << run.output();
  EXPECT_EQ(title, "dots");
  EXPECT_EQ(size, (platform::Size{kScreenW, kScreenH}));
  EXPECT_TRUE(visible);
  EXPECT_EQ(run.engine->config().screen_width, kScreenW);
  EXPECT_EQ(run.engine->config().screen_height, kScreenH);
}

TEST(Presentation, AResizedWindowShowsTheFrameScaledWithItsAspectKept) {
  DotGame dots;
  struct Case {
    int client_w, client_h;
    int x, y, w, h;  // where the frame lands; black around it
  };
  // 128 x 96 is 4:3: a square client gets bars above and below, a wide one at the sides.
  for (const Case& c : {Case{256, 256, 0, 32, 256, 192}, Case{400, 192, 72, 0, 256, 192}}) {
    const auto shot = dots.game.path() / "resized.png";
    GameRun run(dots.game.path(), 2, shot.string());
    auto* windows = dynamic_cast<platform::HeadlessWindowSystem*>(run.platform->windows.get());
    ASSERT_NE(windows, nullptr);
    platform::Event resize;
    resize.type = platform::EventType::resized;
    resize.width = c.client_w;
    resize.height = c.client_h;
    windows->queue_events({resize});
    Shown last(run);
    ASSERT_EQ(run.run(), 0) << run.output();
    const Picture shown = last.picture();
    ASSERT_EQ(shown.width, c.client_w);
    ASSERT_EQ(shown.height, c.client_h);
    const std::string where = std::to_string(c.client_w) + "x" + std::to_string(c.client_h);
    // The bars are black up to the frame's edges; far from the dot's edges
    // the frame keeps its colours, but for the smooth scaler's rounding: it
    // floors its two vertical halves apart, so a flat colour may come out
    // one lower.
    auto near = [](Rgb shown, Rgb flat) {
      auto ok = [](int s, int f) { return s == f || s == f - 1; };
      return ok(shown.r, flat.r) && ok(shown.g, flat.g) && ok(shown.b, flat.b);
    };
    const int mid_x = c.x + c.w / 2, mid_y = c.y + c.h / 2;
    if (c.y > 0) {
      EXPECT_EQ(shown.at(mid_x, c.y - 1), kBlack) << where;
      EXPECT_EQ(shown.at(mid_x, c.y + c.h), kBlack) << where;
      EXPECT_PRED2(near, shown.at(mid_x, c.y), kBackground) << where;
      EXPECT_PRED2(near, shown.at(mid_x, c.y + c.h - 1), kBackground) << where;
    } else {
      EXPECT_EQ(shown.at(c.x - 1, mid_y), kBlack) << where;
      EXPECT_EQ(shown.at(c.x + c.w, mid_y), kBlack) << where;
      EXPECT_PRED2(near, shown.at(c.x, mid_y), kBackground) << where;
      EXPECT_PRED2(near, shown.at(c.x + c.w - 1, mid_y), kBackground) << where;
    }
    const int sx = c.w / kScreenW, sy = c.h / kScreenH;  // 2 x 2 here
    EXPECT_PRED2(near, shown.at(c.x + (16 + kDotW / 2) * sx, c.y + (9 + kDotH / 2) * sy), kDot) << where;
    // The screenshot is the client picture, bars included.
    const Picture file = read_png(shot);
    EXPECT_EQ(file.width, c.client_w) << where;
    EXPECT_TRUE(file.pixels == shown.pixels) << where;
  }
}

TEST(Presentation, AScriptSavesALayersPictureIntoTheGameFolder) {
  fixture::GameFolder game(R"(.config width=128 height=96
.label SYSTEM_START
set_layer name="dot" number=0 file="dot.png" x=3 y=4
wait frames=1
file_command path="Saved\\Dot" layer="dot" layer_number=0 png=1
loop
  wait frames=1
end
)");
  ASSERT_TRUE(write_solid_png(game.path() / "dot.png", kDotW, kDotH, kDot));
  std::filesystem::create_directories(game.path() / "saved");
  GameRun run(game.path(), 3);
  ASSERT_EQ(run.run(), 0) << run.output();
  // The path is lower-cased and gets the format's extension.
  const Picture saved = read_png(game.path() / "saved" / "dot.png");
  ASSERT_EQ(saved.width, kDotW) << run.output();
  ASSERT_EQ(saved.height, kDotH);
  EXPECT_EQ(saved.count(kDot), std::size_t(kDotW) * kDotH);
}

TEST(Presentation, AFrameArchiveShowsItsFramesOnALayer) {
  // Two flat frames; JPEG keeps a flat colour within a step or two.
  const Rgb colours[] = {{200, 40, 40}, {40, 200, 60}};
  frame_archive_writer::ArchiveRecipe recipe;
  recipe.values[0] = 77;
  for (const Rgb& c : colours) {
    std::vector<std::uint8_t> bgra;
    for (int i = 0; i < 16 * 16; ++i)
      bgra.insert(bgra.end(), {std::uint8_t(c.b), std::uint8_t(c.g), std::uint8_t(c.r), 0xFF});
    recipe.frames.push_back({frame_archive_writer::encode_colour_jpeg(bgra.data(), 16, 16), {}});
  }
  for (int frame = 0; frame < 2; ++frame) {
    fixture::GameFolder game(R"(.config width=128 height=96
.var count int
.var value int
.label SYSTEM_START
set_layer name="movie" number=0 file="dot.png" x=20 y=10
frame_archive name="movie" number=0 file="clips\\walk.kfa" frame=)" + std::to_string(frame) + R"(
get_frame_archive name="movie" number=0 var=count frame_count=1
get_frame_archive name="movie" number=0 var=value value16=1
loop
  wait frames=1
end
)");
    ASSERT_TRUE(write_solid_png(game.path() / "dot.png", kDotW, kDotH, kDot));
    game.write("clips/walk.kfa", frame_archive_writer::write_frame_archive(recipe));
    GameRun run(game.path(), 2);
    Shown last(run);
    ASSERT_EQ(run.run(), 0) << run.output();
    EXPECT_EQ(run.variables()[1000], "2");
    EXPECT_EQ(run.variables()[1001], "77");
    const Picture shown = last.picture();
    ASSERT_EQ(shown.width, kScreenW);
    const Rgb at = shown.at(20 + 8, 10 + 8), want = colours[frame];
    EXPECT_LE(std::abs(at.r - want.r) + std::abs(at.g - want.g) + std::abs(at.b - want.b), 12)
        << "frame " << frame << " shows " << at;
  }
}

}  // namespace
}  // namespace kivra::e2e
