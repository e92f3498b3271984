// Threaded frames with a real window on a private X server: the frames run
// on the frame thread while the main thread pumps SDL's events, the X
// server shows the picture the frame thread presented, and a quit from the
// desktop (SIGTERM, pumped on the main thread) ends the frame thread and the
// run. Skipped where no X server can start or the X tools are missing.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/pictures.h"
#include "tests/e2e/window_run.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

TEST(ThreadedWindow, TheFrameThreadPresentsAndAQuitFromTheDesktopEndsIt) {
  WindowedRun x({"import", "xwininfo"}, false);
  if (!x.skip_reason().empty()) GTEST_SKIP() << x.skip_reason();

  fixture::GameFolder game(R"(.config width=160 height=120 title="kivra threaded test" frame_thread=1
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name="a" number=0 file="a.png" order=2 x=20 y=30
loop
  wait frames=1
end
)");
  const Rgb yellow{250, 200, 20};
  ASSERT_TRUE(write_solid_png(game.path() / "bg.png", 160, 120, Rgb{30, 60, 90}));
  ASSERT_TRUE(write_solid_png(game.path() / "a.png", 40, 30, yellow));
  const auto engine_shot = game.path() / "engine.png";
  ASSERT_TRUE(x.start(game.path(), "--screenshot " + shell_quote(engine_shot.string())));
  const Picture shown = x.capture_until("kivra threaded test", game.path() / "x.png", [&](const Picture& p) {
    return p.width == 160 && p.height == 120 && p.at(25, 35) == yellow;
  });
  ASSERT_EQ(shown.width, 160) << x.log();
  EXPECT_EQ(shown.at(25, 35), yellow);
  EXPECT_EQ(shown.at(100, 100), (Rgb{30, 60, 90}));
  ASSERT_TRUE(x.end()) << "the engine did not end after SIGTERM";
  const Picture mine = read_png(engine_shot);
  ASSERT_EQ(mine.width, 160) << x.log();
  EXPECT_EQ(mine.at(25, 35), yellow);
}

}  // namespace
}  // namespace kivra::e2e
