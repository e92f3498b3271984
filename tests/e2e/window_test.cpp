// A real window on a private X server: the engine opens it with the
// game's title and size, presents, and what the X server shows (taken by
// ImageMagick's import) is the picture the engine captured itself.
// Skipped where no X server can start or the X tools are missing.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/pictures.h"
#include "tests/e2e/program_run.h"
#include "tests/platform/xvfb.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

TEST(Window, TheXServerShowsThePictureTheEngineCaptured) {
  if (run_shell("command -v import && command -v xwininfo").exit_code != 0)
    GTEST_SKIP() << "ImageMagick's import or xwininfo is not installed";
  platform::testing::Xvfb server;
  if (!server.running()) GTEST_SKIP() << "Xvfb could not start";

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
  // The X, GL and D-Bus libraries SDL loads keep one-time allocations the
  // leak checker of a sanitizer build would count against the engine; its
  // own leaks are checked by the headless runs.
  // The test runner asks every program for the headless platform; this
  // one must have the real one. SDL's silent audio driver stands in for a
  // sound card the test machine may lack (without one the engine would wait
  // on its no-sound message box).
  const std::string env = "DISPLAY=" + server.display() +
                          " KIVRA_PLATFORM=sdl SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy"
                          " ASAN_OPTIONS=detect_leaks=0 ";
  // The engine runs in the background until the test has taken the X
  // server's picture and asks it to end (SIGTERM is a quit, as from the
  // desktop). xwininfo finds the window by its title without ever waiting
  // for a click (import would, for a window it cannot find). SDL may make the
  // window anew once its renderer starts, and a busy machine may show it
  // before its first frame, so the window is looked up and captured again
  // until the scene is on it.
  const std::string display = " -display " + server.display();
  const auto pid_file = game.path() / "engine.pid";
  const auto log_file = game.path() / "engine.log";
  ProgramResult started = run_shell(
      env + built("kivra") + " --frames 100000 --set lock_folder=" + shell_quote(game.path().string()) +
      " --screenshot " + shell_quote(engine_shot.string()) + " " + shell_quote(game.path().string()) + " >" +
      shell_quote(log_file.string()) + " 2>&1 & echo $! >" + shell_quote(pid_file.string()));
  ASSERT_EQ(started.exit_code, 0) << started.output;
  const std::string pid = "$(cat " + shell_quote(pid_file.string()) + ")";
  // An assertion that ends the test early still ends the engine.
  struct EndEngine {
    std::string pid;
    ~EndEngine() { run_shell("kill -KILL " + pid + " 2>/dev/null"); }
  } end_engine{pid};
  const std::string capture =
      "id=$(xwininfo" + display + " -name 'kivra window test' 2>/dev/null | awk '/Window id:/{print $4}');"
      " [ -n \"$id\" ] && timeout 20 import" + display + " -window \"$id\" " + shell_quote(x_shot.string()) +
      " 2>/dev/null";
  const Rgb yellow{250, 200, 20};
  Picture shown;
  for (int attempt = 0; attempt < 120; ++attempt) {
    if (run_shell("kill -0 " + pid).exit_code != 0) break;  // the engine ended early
    if (run_shell(capture).exit_code == 0) {
      shown = read_png(x_shot);
      if (shown.width == 160 && shown.height == 120 && shown.at(25, 35) == yellow) break;
    }
    run_shell("sleep 0.5");
  }
  // The engine writes its own capture of the last presented frame as it ends.
  ProgramResult ended = run_shell("kill -TERM " + pid + " 2>/dev/null; i=0; while kill -0 " + pid +
                                  " 2>/dev/null && [ $i -lt 120 ]; do i=$((i+1)); sleep 0.25; done; ! kill -0 " +
                                  pid + " 2>/dev/null");
  ASSERT_EQ(ended.exit_code, 0) << "the engine did not end after SIGTERM";
  const std::string log = run_shell("cat " + shell_quote(log_file.string())).output;
  ProgramResult r{0, log};

  const Picture mine = read_png(engine_shot);
  ASSERT_EQ(mine.width, 160);
  ASSERT_EQ(mine.height, 120);
  ASSERT_EQ(shown.width, mine.width) << "the X capture: " << r.output;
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
