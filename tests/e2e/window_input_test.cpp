// A real window on a private X server driven by xdotool: keys and clicks
// reach the script's key counters and mouse position, a resized window
// keeps the game's aspect, and full screen switches and returns. Skipped
// where no X server can start or xdotool is missing; openbox, when
// installed, gives the window decorations and focus as a desktop does.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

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

TEST(WindowInput, XdotoolKeysClicksResizeAndFullScreen) {
  if (run_shell("command -v xdotool && command -v xwininfo").exit_code != 0)
    GTEST_SKIP() << "xdotool or xwininfo is not installed";
  platform::testing::Xvfb server;
  if (!server.running()) GTEST_SKIP() << "Xvfb could not start";
  const std::string display = "DISPLAY=" + server.display() + " ";
  const bool manager = run_shell("command -v openbox").exit_code == 0;
  if (manager) run_shell(display + "openbox >/dev/null 2>&1 & echo $! > /tmp/kivra-openbox-" + server.display().substr(1));

  // F goes full screen, W back; the script keeps what it saw.
  fixture::GameFolder game(R"(.config width=160 height=120 title="kivra input test" resizable=1
.var a_presses int
.var clicks int
.var click_x int
.var click_y int
.var full_seen int
.label SYSTEM_START
window close_mode=2
loop
  if key_frames[65] == 1
    a_presses += 1
  end
  if key_frames[1] == 1
    clicks += 1
    click_x = mouse_x
    click_y = mouse_y
  end
  if key_frames[70] == 1
    window full_screen=1
    full_seen = 1
  end
  if key_frames[87] == 1
    window full_screen=0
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
  } end{pid, manager ? "/tmp/kivra-openbox-" + server.display().substr(1) : ""};

  // Generous: a loaded machine (a parallel test run) may take long to map the window.
  const std::string xdo = display + "timeout 90 xdotool ";
  // xwininfo reads the UTF-8 title too (xdotool's name search may not); the
  // window is looked for until it is shown.
  // SDL may make the window anew once its renderer starts, so the window is
  // looked up by its title before every use rather than kept by id.
  auto find_window = [&] {
    std::string found;
    for (int i = 0; i < 80 && found.empty(); ++i) {
      const ProgramResult r = run_shell(display + "xwininfo -name 'kivra input test' 2>/dev/null");
      std::smatch m;
      static const std::regex window_id(R"(Window id: (0x[0-9a-f]+))");
      if (r.output.find("IsViewable") != std::string::npos && std::regex_search(r.output, m, window_id)) found = m[1];
      else run_shell("sleep 0.25");
    }
    return found;
  };
  std::string id = find_window();
  ASSERT_FALSE(id.empty()) << "the window never showed";
  auto client_size = [&] {
    const ProgramResult r = run_shell(display + "xwininfo -name 'kivra input test' 2>/dev/null");
    std::smatch w, h;
    static const std::regex width(R"(Width: (\d+))"), height(R"(Height: (\d+))");
    if (!std::regex_search(r.output, w, width) || !std::regex_search(r.output, h, height)) return std::string("?");
    return w[1].str() + "x" + h[1].str();
  };
  auto settle = [&] { run_shell("sleep 0.5"); };
  run_shell("sleep 1");  // past a re-creation of the window at start
  id = find_window();
  run_shell(xdo + (manager ? "windowactivate --sync " : "windowfocus --sync ") + id);
  settle();
  run_shell(xdo + "key a");
  settle();
  id = find_window();
  run_shell(xdo + "mousemove --window " + id + " 80 60 click 1");
  settle();
  // A drag to 320 x 200 comes back as 320 x 240, the game's 4:3.
  id = find_window();
  run_shell(xdo + "windowsize " + id + " 320 200");
  std::string size;
  for (int i = 0; i < 20 && (size = client_size()) != "320x240"; ++i) settle();
  EXPECT_EQ(size, "320x240");
  run_shell(xdo + "key f");
  for (int i = 0; i < 20 && (size = client_size()) != "1024x768"; ++i) settle();
  EXPECT_EQ(size, "1024x768") << "full screen covers the display";
  run_shell(xdo + "key w");
  for (int i = 0; i < 20 && (size = client_size()) == "1024x768"; ++i) settle();
  EXPECT_NE(size, "1024x768") << "windowed again";

  ASSERT_EQ(run_shell("kill -TERM " + pid + "; i=0; while kill -0 " + pid +
                      " 2>/dev/null && [ $i -lt 120 ]; do i=$((i+1)); sleep 0.25; done; ! kill -0 " + pid +
                      " 2>/dev/null")
                .exit_code,
            0);
  auto v = dumped(run_shell("cat " + shell_quote(dump.string())).output);
  EXPECT_EQ(v[1000], "1") << "the key a";
  EXPECT_EQ(v[1001], "1") << "the click";
  EXPECT_EQ(v[1002], "80");
  EXPECT_EQ(v[1003], "60");
  EXPECT_EQ(v[1004], "1");
}

}  // namespace
}  // namespace kivra::e2e
