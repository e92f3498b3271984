// A real window on a private X server: the engine opens it with the
// game's title and size, presents, and what the X server shows (taken by
// ImageMagick's import) is the picture the engine captured itself.
// Skipped where no X server can start or the X tools are missing.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/pictures.h"
#include "tests/e2e/window_run.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

TEST(Window, TheXServerShowsThePictureTheEngineCaptured) {
  WindowedRun x({"import", "xwininfo"}, false);
  if (!x.skip_reason().empty()) GTEST_SKIP() << x.skip_reason();

  // A still scene, so every frame after the first few is the same picture.
  fixture::GameFolder game(R"(.config width=160 height=120 title="kivra window test"
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name="a" number=0 file="a.png" order=2 x=20 y=30
set_layer name="b" number=0 file="b.png" order=3 x=90 y=50 opacity=160
loop
  wait frames=1
end
)");
  ASSERT_TRUE(write_solid_png(game.path() / "bg.png", 160, 120, Rgb{30, 60, 90}));
  ASSERT_TRUE(write_solid_png(game.path() / "a.png", 40, 30, Rgb{250, 200, 20}));
  ASSERT_TRUE(write_solid_png(game.path() / "b.png", 50, 40, Rgb{20, 220, 120}));

  const auto engine_shot = game.path() / "engine.png";
  const auto x_shot = game.path() / "x.png";
  // The engine runs in the background until the test has taken the X
  // server's picture and asks it to end (SIGTERM is a quit, as from the
  // desktop). xwininfo finds the window by its title without ever waiting
  // for a click (import would, for a window it cannot find).
  ASSERT_TRUE(x.start(game.path(), "--screenshot " + shell_quote(engine_shot.string())));
  const Rgb yellow{250, 200, 20};
  const Picture shown = x.capture_until("kivra window test", x_shot, [&](const Picture& p) {
    return p.width == 160 && p.height == 120 && p.at(25, 35) == yellow;
  });
  // The engine writes its own capture of the last presented frame as it ends.
  ASSERT_TRUE(x.end()) << "the engine did not end after SIGTERM";
  const std::string log = x.log();

  const Picture mine = read_png(engine_shot);
  ASSERT_EQ(mine.width, 160);
  ASSERT_EQ(mine.height, 120);
  ASSERT_EQ(shown.width, mine.width) << "the X capture: " << log;
  ASSERT_EQ(shown.height, mine.height);
  int wrong = 0;
  for (int y = 0; y < mine.height; ++y)
    for (int x = 0; x < mine.width; ++x)
      if (shown.at(x, y) != mine.at(x, y) && wrong++ < 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": X shows " << shown.at(x, y) << ", the engine captured "
                      << mine.at(x, y);
  EXPECT_EQ(mine.at(25, 35), (Rgb{250, 200, 20}));
}

}  // namespace
}  // namespace kivra::e2e
