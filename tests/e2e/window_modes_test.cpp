// Sub-windows and display modes on a private X server: a sub-window opens
// beside the main window with its own size and shows its own layer set,
// and full screen with a change of display mode covers the display and
// returns. Skipped where no X server can start or the X tools are missing;
// openbox, when installed, gives the windows decorations and focus.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/e2e/pictures.h"
#include "tests/e2e/program_run.h"
#include "tests/platform/xvfb.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

TEST(WindowModes, ASubWindowOpensAndFullScreenChangesTheModeAndReturns) {
  if (run_shell("command -v xdotool && command -v xwininfo").exit_code != 0)
    GTEST_SKIP() << "xdotool or xwininfo is not installed";
  platform::testing::Xvfb server;
  if (!server.running()) GTEST_SKIP() << "Xvfb could not start";
  const std::string display = "DISPLAY=" + server.display() + " ";
  const std::string wm_pid = "/tmp/kivra-openbox-modes-" + server.display().substr(1);
  const bool manager = run_shell("command -v openbox").exit_code == 0;
  if (manager) run_shell(display + "openbox >/dev/null 2>&1 & echo $! > " + wm_pid);

  // The settings tool's kvcfg.dat asks full screen to change the display
  // mode. F goes full screen, W back.
  fixture::GameFolder game(R"(.config width=160 height=120 title="kivra modes test"
.label SYSTEM_START
window close_mode=2
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name=":S1/" width=64 height=48 order=5
set_layer name=":S1/pic" number=0 file="pic.png" order=1 x=8 y=4
window window=1 title="kivra sub test" width=64 visible=1 x=20 y=20 layer_set=":S1/"
loop
  if key_frames[70] == 1
    window full_screen=1
  end
  if key_frames[87] == 1
    window full_screen=0
  end
  wait frames=1
end
)");
  ASSERT_TRUE(write_solid_png(game.path() / "bg.png", 160, 120, Rgb{30, 60, 90}));
  ASSERT_TRUE(write_solid_png(game.path() / "pic.png", 20, 10, Rgb{250, 200, 20}));
  const auto pid_file = game.path() / "engine.pid";
  const auto log_file = game.path() / "engine.log";
  const std::string env = display + "KIVRA_PLATFORM=sdl SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software"
                                    " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ";
  ASSERT_EQ(run_shell(env + built("kivra") + " --verbose --frames 100000 --set lock_folder=" +
                      shell_quote(game.path().string()) + " " + shell_quote(game.path().string()) + " >" +
                      shell_quote(log_file.string()) + " 2>&1 & echo $! >" + shell_quote(pid_file.string()))
                .exit_code,
            0);
  const std::string pid = "$(cat " + shell_quote(pid_file.string()) + ")";
  struct End {
    std::string pid, wm;
    ~End() {
      run_shell("kill -KILL " + pid + " 2>/dev/null");
      if (!wm.empty()) run_shell("kill $(cat " + wm + ") 2>/dev/null; rm -f " + wm);
    }
  } end{pid, manager ? wm_pid : ""};

  const std::string xdo = display + "timeout 90 xdotool ";
  // SDL may make a window anew once its renderer starts: windows are
  // looked up by title before every use.
  auto find_window = [&](const std::string& title) {
    std::string found;
    for (int i = 0; i < 80 && found.empty(); ++i) {
      const ProgramResult r = run_shell(display + "xwininfo -name '" + title + "' 2>/dev/null");
      std::smatch m;
      static const std::regex window_id(R"(Window id: (0x[0-9a-f]+))");
      if (r.output.find("IsViewable") != std::string::npos && std::regex_search(r.output, m, window_id)) found = m[1];
      else run_shell("sleep 0.25");
    }
    return found;
  };
  auto client_size = [&](const std::string& title) {
    const ProgramResult r = run_shell(display + "xwininfo -name '" + title + "' 2>/dev/null");
    std::smatch w, h;
    static const std::regex width(R"(Width: (\d+))"), height(R"(Height: (\d+))");
    if (!std::regex_search(r.output, w, width) || !std::regex_search(r.output, h, height)) return std::string("?");
    return w[1].str() + "x" + h[1].str();
  };
  auto settle = [&] { run_shell("sleep 0.5"); };

  ASSERT_FALSE(find_window("kivra modes test").empty()) << "the main window never showed";
  ASSERT_FALSE(find_window("kivra sub test").empty()) << "the sub-window never showed";
  EXPECT_EQ(client_size("kivra sub test"), "64x64");
  if (run_shell("command -v import").exit_code == 0) {
    // What the X server shows in the sub-window is its own set, painted once it is composed.
    const auto shot = game.path() / "sub.png";
    Picture shown;
    for (int attempt = 0; attempt < 40; ++attempt) {
      const std::string id = find_window("kivra sub test");
      if (run_shell(display + "timeout 20 import -window " + id + " " + shell_quote(shot.string())).exit_code == 0) {
        shown = read_png(shot);
        if (shown.width == 64 && shown.at(10, 6) == (Rgb{250, 200, 20})) break;
      }
      settle();
    }
    ASSERT_EQ(shown.width, 64);
    EXPECT_EQ(shown.at(10, 6), (Rgb{250, 200, 20}));
    EXPECT_EQ(shown.at(40, 30), (Rgb{0, 0, 0}));
  }

  run_shell("sleep 1");  // past a re-creation of the window at start
  std::string id = find_window("kivra modes test");
  run_shell(xdo + (manager ? "windowactivate --sync " : "windowfocus --sync ") + id);
  settle();
  run_shell(xdo + "key f");
  std::string size;
  for (int i = 0; i < 20 && (size = client_size("kivra modes test")) != "1024x768"; ++i) settle();
  EXPECT_EQ(size, "1024x768") << "full screen covers the display";
  run_shell(xdo + "key w");
  for (int i = 0; i < 20 && (size = client_size("kivra modes test")) == "1024x768"; ++i) settle();
  EXPECT_NE(size, "1024x768") << "windowed again";

  ASSERT_EQ(run_shell("kill -TERM " + pid + "; i=0; while kill -0 " + pid +
                      " 2>/dev/null && [ $i -lt 120 ]; do i=$((i+1)); sleep 0.25; done; ! kill -0 " + pid +
                      " 2>/dev/null")
                .exit_code,
            0);
  const std::string log = run_shell("cat " + shell_quote(log_file.string())).output;
  // Xvfb offers one display mode, its own: the mode change takes that one.
  EXPECT_NE(log.find("full screen in the display mode 1024x768x32"), std::string::npos) << log;
}

}  // namespace
}  // namespace kivra::e2e
