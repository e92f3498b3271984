// Threaded frames with a real window on a private X server: the frames run
// on the frame thread while the main thread pumps SDL's events, the X
// server shows the picture the frame thread presented, and a quit from the
// desktop (SIGTERM, pumped on the main thread) ends the frame thread and the
// run. Skipped where no X server can start or the X tools are missing.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/pictures.h"
#include "tests/e2e/program_run.h"
#include "tests/platform/xvfb.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

TEST(ThreadedWindow, TheFrameThreadPresentsAndAQuitFromTheDesktopEndsIt) {
  if (run_shell("command -v import && command -v xwininfo").exit_code != 0)
    GTEST_SKIP() << "ImageMagick's import or xwininfo is not installed";
  platform::testing::Xvfb server;
  if (!server.running()) GTEST_SKIP() << "Xvfb could not start";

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
  // As in the window test: the real platform, a silent audio driver, and no
  // leak count of the X libraries' one-time allocations.
  const std::string env = "DISPLAY=" + server.display() +
                          " KIVRA_PLATFORM=sdl SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy"
                          " ASAN_OPTIONS=detect_leaks=0 ";
  const std::string display = " -display " + server.display();
  const auto engine_shot = game.path() / "engine.png";
  const auto x_shot = game.path() / "x.png";
  const auto pid_file = game.path() / "engine.pid";
  const auto log_file = game.path() / "engine.log";
  ProgramResult started = run_shell(
      env + built("kivra") + " --frames 100000 --set lock_folder=" + shell_quote(game.path().string()) +
      " --screenshot " + shell_quote(engine_shot.string()) + " " + shell_quote(game.path().string()) + " >" +
      shell_quote(log_file.string()) + " 2>&1 & echo $! >" + shell_quote(pid_file.string()));
  ASSERT_EQ(started.exit_code, 0) << started.output;
  const std::string pid = "$(cat " + shell_quote(pid_file.string()) + ")";
  struct EndEngine {
    std::string pid;
    ~EndEngine() { run_shell("kill -KILL " + pid + " 2>/dev/null"); }
  } end_engine{pid};
  const std::string capture =
      "id=$(xwininfo" + display + " -name 'kivra threaded test' 2>/dev/null | awk '/Window id:/{print $4}');"
      " [ -n \"$id\" ] && timeout 20 import" + display + " -window \"$id\" " + shell_quote(x_shot.string()) +
      " 2>/dev/null";
  Picture shown;
  for (int attempt = 0; attempt < 120; ++attempt) {
    if (run_shell("kill -0 " + pid).exit_code != 0) break;  // the engine ended early
    if (run_shell(capture).exit_code == 0) {
      shown = read_png(x_shot);
      if (shown.width == 160 && shown.height == 120 && shown.at(25, 35) == yellow) break;
    }
    run_shell("sleep 0.5");
  }
  const std::string log = [&] { return run_shell("cat " + shell_quote(log_file.string())).output; }();
  ASSERT_EQ(shown.width, 160) << log;
  EXPECT_EQ(shown.at(25, 35), yellow);
  EXPECT_EQ(shown.at(100, 100), (Rgb{30, 60, 90}));
  ProgramResult ended = run_shell("kill -TERM " + pid + " 2>/dev/null; i=0; while kill -0 " + pid +
                                  " 2>/dev/null && [ $i -lt 120 ]; do i=$((i+1)); sleep 0.25; done; ! kill -0 " +
                                  pid + " 2>/dev/null");
  ASSERT_EQ(ended.exit_code, 0) << "the engine did not end after SIGTERM";
  const Picture mine = read_png(engine_shot);
  ASSERT_EQ(mine.width, 160) << run_shell("cat " + shell_quote(log_file.string())).output;
  EXPECT_EQ(mine.at(25, 35), yellow);
}

}  // namespace
}  // namespace kivra::e2e
