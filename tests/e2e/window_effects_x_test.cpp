// The window command's stacking, flash and drag area on a private X server:
// a topmost window carries _NET_WM_STATE_ABOVE, a sub-window kept just
// above the main window is its transient (until it is stacked normally
// again) and can lose its maximise box, a flash until focused sets the
// urgency hint of a window in the back, a shape from a layer keeps only
// that layer's pixels of the window, and a press on the drag area's
// pixels moves the window with the pointer. Skipped where no X server can
// start or the X tools are missing; the window manager's parts (the state
// property, the move) are checked only where openbox is installed.
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>

#include "tests/e2e/pictures.h"
#include "tests/e2e/window_run.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

TEST(WindowEffectsX, StackingFlashAndTheDragAreaReachTheXServer) {
  WindowedRun run({"xdotool", "xwininfo", "xprop"}, true);
  if (!run.skip_reason().empty()) GTEST_SKIP() << run.skip_reason();
  const std::string& display = run.display();
  const bool manager = run.manager();

  // The picture's top 20 rows are the drag bar, below the drawn menu bar; F flashes the sub-window, N gives it
// the normal stacking back.
  fixture::GameFolder game(R"(.config width=160 height=120 title="kivra effects test"
.label SYSTEM_START
window close_mode=2
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name="bar" number=0 file="bar.png" order=2
set_menu path="menu/" caption="M" order=1
set_menu path="menu/help" caption="Help" order=1 value=6
window stacking=1 drag_area="bar.0" menu="menu/"
window window=1 title="kivra effects sub" width=64 visible=1 x=600 y=400 stacking=3 shape="bar.0" maximise_box=0
loop
  if key_frames[70] == 1
    window window=1 flash_flags=12
  end
  if key_frames[78] == 1
    window window=1 stacking=0
  end
  wait frames=1
end
)");
  ASSERT_TRUE(write_solid_png(game.path() / "bg.png", 160, 120, Rgb{0, 0, 0}));
  ASSERT_TRUE(write_solid_png(game.path() / "bar.png", 160, 20, Rgb{200, 40, 40}));
  ASSERT_TRUE(run.start(game.path()));
  auto place = [&](const std::string& title) {
    const std::string r = run.info(title);
    std::smatch x, y;
    static const std::regex left(R"(Absolute upper-left X:\s+(-?\d+))"), top(R"(Absolute upper-left Y:\s+(-?\d+))");
    if (!std::regex_search(r, x, left) || !std::regex_search(r, y, top)) return std::array<int, 2>{-1, -1};
    return std::array<int, 2>{std::stoi(x[1]), std::stoi(y[1])};
  };
  auto prop = [&](const std::string& id, const std::string& name) {
    return run_shell(display + "xprop -id " + id + " " + name + " 2>/dev/null").output;
  };
  // Waits until the property shows the text (the window manager answers in its own time).
  auto wait_for = [&](const std::string& title, const std::string& name, const std::string& text) {
    std::string seen;
    for (int i = 0; i < 40; ++i) {
      seen = prop(run.find_window(title), name);
      if (seen.find(text) != std::string::npos) break;
      run_shell("sleep 0.25");
    }
    return seen;
  };

  const std::string main_id = run.find_window("kivra effects test");
  ASSERT_FALSE(main_id.empty()) << "the main window never showed";
  ASSERT_FALSE(run.find_window("kivra effects sub").empty()) << "the sub-window never showed";
  run_shell("sleep 1");  // past a re-creation of the window at start
  const std::string main_now = run.find_window("kivra effects test");
  // xprop writes the window the hint names without leading zeros, as xwininfo does.
  const std::string transient = wait_for("kivra effects sub", "WM_TRANSIENT_FOR", main_now);
  EXPECT_NE(transient.find("window id # " + main_now), std::string::npos) << transient;
  if (manager) {
    const std::string state = wait_for("kivra effects test", "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
    EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  }

  // Its maximise box is left out through the Motif hints: all functions but
  // maximising (1 | 16), all decorations but the box (1 | 64).
  const std::string motif = wait_for("kivra effects sub", "_MOTIF_WM_HINTS", "0x3, 0x11, 0x41");
  EXPECT_NE(motif.find("0x3, 0x11, 0x41"), std::string::npos) << motif;
  // The sub-window keeps the 64 x 20 pixels the bar covers of it.
  std::string shape;
  for (int i = 0; i < 40; ++i) {
    shape = run_shell(display + "xwininfo -shape -id " + run.find_window("kivra effects sub") + " 2>/dev/null").output;
    if (shape.find("Window shape extents:  64x20+0+0") != std::string::npos) break;
    run_shell("sleep 0.25");
  }
  EXPECT_NE(shape.find("Window shape extents:  64x20+0+0"), std::string::npos) << shape;

  auto xdo = [&](const std::string& args) { run.xdotool(args, 60); };
  run.focus(main_now, 60);
  run_shell("sleep 0.5");
  xdo("key f");
  // The urgency hint is bit 8 of the hints' flags.
  std::string hints;
  bool urgent = false;
  for (int i = 0; i < 40 && !urgent; ++i) {
    const std::string sub = run.find_window("kivra effects sub");
    hints = run_shell(display + "xprop -id " + sub + " -f WM_HINTS 32i ' $0\\n' WM_HINTS").output;
    std::smatch m;
    static const std::regex flags(R"(WM_HINTS\(WM_HINTS\)\s+(\d+))");
    urgent = std::regex_search(hints, m, flags) && (std::stol(m[1]) & 256) != 0;
    if (!urgent) run_shell("sleep 0.25");
  }
  EXPECT_TRUE(urgent) << hints;
  xdo("key n");
  std::string untied;
  for (int i = 0; i < 40; ++i) {
    untied = prop(run.find_window("kivra effects sub"), "WM_TRANSIENT_FOR");
    if (untied.find("not found") != std::string::npos) break;
    run_shell("sleep 0.25");
  }
  EXPECT_NE(untied.find("not found"), std::string::npos) << "normal stacking ends the transient: " << untied;

  if (manager) {
    // A press on the bar and a move drag the window along; a press below it does not.
    // The picture is the client's lowest 120 rows, below the menu bar.
    std::smatch h;
    static const std::regex height(R"(Height: (\d+))");
    const std::string measured = run.info("kivra effects test");
    ASSERT_TRUE(std::regex_search(measured, h, height)) << measured;
    const int top = std::stoi(h[1]) - 120;
    EXPECT_GT(top, 10) << "the menu bar is above the picture";
    const std::array<int, 2> before = place("kivra effects test");
    xdo("mousemove --window " + main_now + " 80 " + std::to_string(top + 10) + " mousedown 1 sleep 0.3 mousemove_relative --sync 120 90"
                    " sleep 0.3 mouseup 1");
    std::array<int, 2> after = before;
    for (int i = 0; i < 20 && after == before; ++i) {
      run_shell("sleep 0.25");
      after = place("kivra effects test");
    }
    EXPECT_NE(after, before) << "the drag area moved the window";
    EXPECT_GT(after[0], before[0]);
    const std::array<int, 2> settled = after;
    xdo("mousemove --window " + main_now + " 80 " + std::to_string(top + 80) + " mousedown 1 sleep 0.3 mousemove_relative --sync 120 90"
                    " sleep 0.3 mouseup 1");
    run_shell("sleep 1");
    EXPECT_EQ(place("kivra effects test"), settled) << "below the bar the window stays";
  }

  ASSERT_TRUE(run.end());
}

}  // namespace
}  // namespace kivra::e2e
