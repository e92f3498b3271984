// The engine-drawn popup on a real window, on a private X server, driven
// by xdotool: a right click makes the script ask for its popup, the popup
// is drawn over the picture at the pointer (seen in the X server's own
// picture when ImageMagick is there), and a left click on a row delivers
// the row's full command value to the script. Skipped where no X server
// can start or xdotool is missing.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "tests/e2e/pictures.h"
#include "tests/e2e/program_run.h"
#include "tests/platform/xvfb.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

std::map<int, std::string> dumped(const std::string& text) {
  std::map<int, std::string> values;
  static const std::regex entry(R"re(\{"number":(\d+),[^\n]*"values":\[(.*)\]\})re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it)
    values[std::stoi((*it)[1])] = (*it)[2];
  return values;
}

TEST(MenuWindow, APopupChosenWithXdotoolReachesTheScript) {
  if (run_shell("command -v xdotool && command -v xwininfo").exit_code != 0)
    GTEST_SKIP() << "xdotool or xwininfo is not installed";
  platform::testing::Xvfb server;
  if (!server.running()) GTEST_SKIP() << "Xvfb could not start";
  const std::string display = "DISPLAY=" + server.display() + " ";
  const bool manager = run_shell("command -v openbox").exit_code == 0;
  const std::string wm_pid = "/tmp/kivra-openbox-menu-" + server.display().substr(1);
  if (manager) run_shell(display + "openbox >/dev/null 2>&1 & echo $! > " + wm_pid);

  // The value is above 16 bits: all 32 of the id reach the script.
  fixture::GameFolder game(R"(.config width=160 height=120 title="kivra menu test"
.var chosen int
.var popups int
.label SYSTEM_START
set_menu path="pop/" caption="P" order=1
set_menu path="pop/open" caption="&Open" order=1 value=0x12345
set_menu path="pop/line" caption="" order=2
set_menu path="pop/quit" caption="Quit" order=3 value=77
loop
  if key_frames[2] == 1
    popup_menu path="pop/" show=1
    popups += 1
  end
  if menu_command != 0
    chosen = menu_command
  end
  wait frames=1
end
)");
  const auto dump = game.path() / "vars.json";
  const auto pid_file = game.path() / "engine.pid";
  const std::string env = display + "KIVRA_PLATFORM=sdl SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software"
                                    " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ";
  ASSERT_EQ(run_shell(env + built("kivra") + " --frames 100000 --set lock_folder=" + shell_quote(game.path().string()) +
                      " --dump-variables=" + shell_quote(dump.string()) + " " + shell_quote(game.path().string()) +
                      " >/dev/null 2>&1 & echo $! >" + shell_quote(pid_file.string()))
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
  auto find_window = [&] {
    std::string found;
    for (int i = 0; i < 80 && found.empty(); ++i) {
      const ProgramResult r = run_shell(display + "xwininfo -name 'kivra menu test' 2>/dev/null");
      std::smatch m;
      static const std::regex window_id(R"(Window id: (0x[0-9a-f]+))");
      if (r.output.find("IsViewable") != std::string::npos && std::regex_search(r.output, m, window_id)) found = m[1];
      else run_shell("sleep 0.25");
    }
    return found;
  };
  std::string id = find_window();
  ASSERT_FALSE(id.empty()) << "the window never showed";
  run_shell("sleep 1");  // past a re-creation of the window at start
  id = find_window();
  run_shell(xdo + (manager ? "windowactivate --sync " : "windowfocus --sync ") + id);
  run_shell("sleep 0.5");
  // The popup opens with its corner at the pointer: its first row, Open,
  // spans y 32-52 below a right click at (40, 30).
  run_shell(xdo + "mousemove --window " + id + " 40 30 click 3");
  run_shell("sleep 1");
  if (run_shell("command -v import").exit_code == 0) {
    const auto shot = game.path() / "x.png";
    id = find_window();
    if (run_shell(display + "timeout 20 import -window " + id + " " + shell_quote(shot.string()) + " 2>/dev/null")
            .exit_code == 0) {
      const Picture shown = read_png(shot);
      ASSERT_EQ(shown.width, 160);
      EXPECT_EQ(shown.at(40, 30), (Rgb{128, 128, 128})) << "the popup's frame at the pointer";
      EXPECT_EQ(shown.at(41, 31), (Rgb{240, 240, 240})) << "its face";
    }
  }
  run_shell(xdo + "mousemove --window " + id + " 70 42");
  run_shell("sleep 0.3");
  run_shell(xdo + "click 1");
  run_shell("sleep 1");
  // A second popup left with Escape changes nothing the script keeps.
  run_shell(xdo + "mousemove --window " + id + " 40 30 click 3");
  run_shell("sleep 1");
  run_shell(xdo + "key Escape");
  run_shell("sleep 1");

  ASSERT_EQ(run_shell("kill -TERM " + pid + "; i=0; while kill -0 " + pid +
                      " 2>/dev/null && [ $i -lt 120 ]; do i=$((i+1)); sleep 0.25; done; ! kill -0 " + pid +
                      " 2>/dev/null")
                .exit_code,
            0);
  auto v = dumped(run_shell("cat " + shell_quote(dump.string())).output);
  EXPECT_EQ(v[1001], "2") << "two popups asked for";
  EXPECT_EQ(v[1000], std::to_string(0x12345)) << "the chosen row's value";
}

}  // namespace
}  // namespace kivra::e2e
