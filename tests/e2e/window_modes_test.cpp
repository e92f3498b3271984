// Sub-windows and display modes on a private X server: a sub-window opens
// beside the main window with its own size and shows its own layer set,
// and full screen with a change of display mode covers the display and
// returns. Skipped where no X server can start or the X tools are missing;
// openbox, when installed, gives the windows decorations and focus.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/pictures.h"
#include "tests/e2e/window_run.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

TEST(WindowModes, ASubWindowOpensAndFullScreenChangesTheModeAndReturns) {
  WindowedRun x({"xdotool", "xwininfo"}, true);
  if (!x.skip_reason().empty()) GTEST_SKIP() << x.skip_reason();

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
  ASSERT_TRUE(x.start(game.path(), "--verbose"));
  auto settle = [&] { run_shell("sleep 0.5"); };

  ASSERT_FALSE(x.find_window("kivra modes test").empty()) << "the main window never showed";
  ASSERT_FALSE(x.find_window("kivra sub test").empty()) << "the sub-window never showed";
  EXPECT_EQ(x.client_size("kivra sub test"), "64x64");
  if (run_shell("command -v import").exit_code == 0) {
    // What the X server shows in the sub-window is its own set, painted once it is composed.
    const auto shot = game.path() / "sub.png";
    Picture shown;
    for (int attempt = 0; attempt < 40; ++attempt) {
      const std::string id = x.find_window("kivra sub test");
      if (x.import(id, shot)) {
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
  std::string id = x.find_window("kivra modes test");
  x.focus(id);
  settle();
  x.xdotool("key f");
  std::string size;
  for (int i = 0; i < 20 && (size = x.client_size("kivra modes test")) != "1024x768"; ++i) settle();
  EXPECT_EQ(size, "1024x768") << "full screen covers the display";
  x.xdotool("key w");
  for (int i = 0; i < 20 && (size = x.client_size("kivra modes test")) == "1024x768"; ++i) settle();
  EXPECT_NE(size, "1024x768") << "windowed again";

  ASSERT_TRUE(x.end());
  const std::string log = x.log();
  // Xvfb offers one display mode, its own: the mode change takes that one.
  EXPECT_NE(log.find("full screen in the display mode 1024x768x32"), std::string::npos) << log;
}

}  // namespace
}  // namespace kivra::e2e
