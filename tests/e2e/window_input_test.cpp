// A real window on a private X server driven by xdotool: keys and clicks
// reach the script's key counters and mouse position, a resized window
// keeps the game's aspect, and full screen switches and returns. Skipped
// where no X server can start or xdotool is missing; openbox, when
// installed, gives the window decorations and focus as a desktop does.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/dumped_variables.h"
#include "tests/e2e/window_run.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

TEST(WindowInput, XdotoolKeysClicksResizeAndFullScreen) {
  WindowedRun x({"xdotool", "xwininfo"}, true);
  if (!x.skip_reason().empty()) GTEST_SKIP() << x.skip_reason();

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
  ASSERT_TRUE(x.start(game.path(), "--dump-variables=" + shell_quote(dump.string())));
  // xwininfo reads the UTF-8 title too (xdotool's name search may not).
  const std::string title = "kivra input test";
  std::string id = x.find_window(title);
  ASSERT_FALSE(id.empty()) << "the window never showed";
  auto settle = [&] { run_shell("sleep 0.5"); };
  run_shell("sleep 1");  // past a re-creation of the window at start
  id = x.find_window(title);
  x.focus(id);
  settle();
  x.xdotool("key a");
  settle();
  id = x.find_window(title);
  x.xdotool("mousemove --window " + id + " 80 60 click 1");
  settle();
  // A drag to 320 x 200 comes back as 320 x 240, the game's 4:3.
  id = x.find_window(title);
  x.xdotool("windowsize " + id + " 320 200");
  std::string size;
  for (int i = 0; i < 20 && (size = x.client_size(title)) != "320x240"; ++i) settle();
  EXPECT_EQ(size, "320x240");
  x.xdotool("key f");
  for (int i = 0; i < 20 && (size = x.client_size(title)) != "1024x768"; ++i) settle();
  EXPECT_EQ(size, "1024x768") << "full screen covers the display";
  x.xdotool("key w");
  for (int i = 0; i < 20 && (size = x.client_size(title)) == "1024x768"; ++i) settle();
  EXPECT_NE(size, "1024x768") << "windowed again";

  ASSERT_TRUE(x.end());
  auto v = dumped_variables(run_shell("cat " + shell_quote(dump.string())).output);
  EXPECT_EQ(v[1000], "1") << "the key a";
  EXPECT_EQ(v[1001], "1") << "the click";
  EXPECT_EQ(v[1002], "80");
  EXPECT_EQ(v[1003], "60");
  EXPECT_EQ(v[1004], "1");
}

}  // namespace
}  // namespace kivra::e2e
