// The engine-drawn menus on a real window, on a private X server, driven
// by xdotool: a right click makes the script ask for its popup, the popup
// is drawn over the picture at the pointer (seen in the X server's own
// picture when ImageMagick is there), and a left click on a row delivers
// the row's full command value to the script; the menu bar the window
// command asks for takes rows above the picture, which keeps its size and
// its pointer coordinates, and a choice from it reaches the script too;
// in full screen the bar slides in over the picture's top rows instead.
// Skipped where no X server can start or xdotool is missing.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/dumped_variables.h"
#include "tests/e2e/pictures.h"
#include "tests/e2e/window_run.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

// One engine run on its own X server, its window known by its title; the
// engine ends (SIGTERM) when asked, or at the latest with the object.
class XRun {
public:
  bool start(const std::string& script, const std::string& title, std::string& why) {
    run_ = std::make_unique<WindowedRun>(std::vector<std::string>{"xdotool", "xwininfo"}, true);
    if (!(why = run_->skip_reason()).empty()) return false;
    title_ = title;
    game_ = std::make_unique<fixture::GameFolder>(script);
    dump_ = game_->path() / "vars.json";
    return run_->start(game_->path(), "--dump-variables=" + shell_quote(dump_.string()));
  }

  std::string window() { return run_->find_window(title_); }
  // Shows the window, past a re-creation at start, and gives it the focus.
  bool focus() {
    if (window().empty()) return false;
    run_shell("sleep 1");
    const std::string id = window();
    run_->focus(id);
    run_shell("sleep 0.5");
    return !id.empty();
  }
  void xdo(const std::string& args) { run_->xdotool(args); }
  // Client x, y of the window, then the rest (a click, a key).
  void at(int x, int y, const std::string& then = "") {
    xdo("mousemove --window " + window() + " " + std::to_string(x) + " " + std::to_string(y) + " " + then);
    run_shell("sleep 0.6");
  }
  std::string client_size() { return run_->client_size(title_); }
  // The X server's picture of the window (empty without ImageMagick).
  Picture shot() {
    if (run_shell("command -v import").exit_code != 0) return {};
    const auto file = game_->path() / "x.png";
    if (!run_->import(window(), file)) return {};
    return read_png(file);
  }
  // Whether the X server shows the colour at (x, y), looked at until it
  // does (a loaded machine may take a while); true without ImageMagick.
  bool shows(int x, int y, Rgb colour, Rgb* seen = nullptr) {
    if (run_shell("command -v import").exit_code != 0) return true;
    Rgb last{};
    for (int i = 0; i < 12; ++i) {
      const Picture p = shot();
      if (p.width > x && p.height > y && (last = p.at(x, y)) == colour) return true;
      run_shell("sleep 0.25");
    }
    if (seen) *seen = last;
    return false;
  }
  // Ends the engine and reads the variables it dumped.
  std::map<int, std::string> end() {
    if (!run_->end()) return {};
    return dumped_variables(run_shell("cat " + shell_quote(dump_.string())).output);
  }

private:
  std::unique_ptr<fixture::GameFolder> game_;
  std::unique_ptr<WindowedRun> run_;  // ends the engine before its folder goes
  std::string title_;
  std::filesystem::path dump_;
};

constexpr Rgb kFrame{128, 128, 128}, kFace{240, 240, 240};

TEST(MenuWindow, APopupChosenWithXdotoolReachesTheScript) {
  // The value is above 16 bits: all 32 of the id reach the script.
  XRun x;
  std::string why;
  if (!x.start(R"(.config width=160 height=120 title="kivra menu test"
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
)",
               "kivra menu test", why)) {
    if (!why.empty()) GTEST_SKIP() << why;
    FAIL() << "the engine did not start";
  }
  ASSERT_TRUE(x.focus()) << "the window never showed";
  // The popup opens with its corner at the pointer: its first row, Open,
  // spans y 32-52 below a right click at (40, 30).
  x.at(40, 30, "click 3");
  Rgb seen;
  EXPECT_TRUE(x.shows(40, 30, kFrame, &seen)) << "the popup's frame at the pointer, not " << seen;
  EXPECT_TRUE(x.shows(41, 31, kFace, &seen)) << "its face, not " << seen;
  x.at(70, 42);
  x.xdo("click 1");
  run_shell("sleep 0.5");
  // A second popup left with Escape changes nothing the script keeps.
  x.at(40, 30, "click 3");
  x.xdo("key Escape");
  run_shell("sleep 0.5");
  auto v = x.end();
  EXPECT_EQ(v[1001], "2") << "two popups asked for";
  EXPECT_EQ(v[1000], std::to_string(0x12345)) << "the chosen row's value";
}

TEST(MenuWindow, TheMenuBarAboveThePicture) {
  XRun x;
  std::string why;
  if (!x.start(R"(.config width=160 height=120 title="kivra menu bar test"
.var chosen int
.var click_y int
.var choices int
.label SYSTEM_START
set_menu path="bar/" caption="B" order=1
set_menu path="bar/file/" caption="&File" order=1
set_menu path="bar/file/new" caption="New" order=1 value=41
set_menu path="bar/file/open" caption="Open" order=2 value=42
window menu="bar/"
loop
  if key_frames[1] == 1
    click_y = mouse_y
  end
  if menu_command != 0
    chosen = menu_command
    choices += 1
    menu_command = 0
  end
  if key_frames[83] == 1
    window width=320
  end
  if key_frames[70] == 1
    window full_screen=1
  end
  wait frames=1
end
)",
               "kivra menu bar test", why)) {
    if (!why.empty()) GTEST_SKIP() << why;
    FAIL() << "the engine did not start";
  }
  ASSERT_TRUE(x.focus()) << "the window never showed";
  std::string size;
  for (int i = 0; i < 20 && (size = x.client_size()) != "160x140"; ++i) run_shell("sleep 0.25");
  EXPECT_EQ(size, "160x140") << "the picture keeps its size below the bar";
  Rgb seen;
  EXPECT_TRUE(x.shows(150, 5, kFace, &seen)) << "the bar, not " << seen;
  EXPECT_TRUE(x.shows(150, 25, Rgb{0, 0, 0}, &seen)) << "the picture below it, not " << seen;
  // A click in the picture reads in picture coordinates.
  x.at(80, 80, "click 1");
  // File on the bar, then Open in its menu (rows from y 22: New, Open).
  x.at(10, 10, "click 1");
  x.at(30, 52, "click 1");
  // A size the script asks for is the picture's, with the bar on top.
  x.xdo("key s");
  for (int i = 0; i < 20 && (size = x.client_size()) != "320x260"; ++i) run_shell("sleep 0.25");
  EXPECT_EQ(size, "320x260");
  // Full screen has no bar of its own: it slides in while the pointer is
  // in the top rows, and New is chosen from it.
  x.xdo("key f");
  for (int i = 0; i < 20 && (size = x.client_size()) != "1024x768"; ++i) run_shell("sleep 0.25");
  ASSERT_EQ(size, "1024x768");
  // The pointer is moved again until the strip shows: the switch to full
  // screen may leave the window without the pointer's focus for a moment.
  bool strip = false;
  for (int i = 0; i < 5 && !strip; ++i) {
    x.at(500, 300);
    x.at(500, 4 + i);
    strip = x.shows(500, 5, kFace, &seen);
  }
  EXPECT_TRUE(strip) << "the strip, not " << seen;
  x.at(10, 10, "click 1");
  x.at(30, 32, "click 1");
  x.at(500, 300);
  EXPECT_TRUE(x.shows(500, 5, Rgb{0, 0, 0}, &seen)) << "the strip hides when the pointer leaves it, not " << seen;
  auto v = x.end();
  EXPECT_EQ(v[1001], "60") << "the click 20 rows below the bar's top";
  EXPECT_EQ(v[1000], "41") << "New chosen from the strip";
  EXPECT_EQ(v[1002], "2") << "Open from the bar before";
}

}  // namespace
}  // namespace kivra::e2e
