// The window and input commands from assembled scripts, over a host that
// records what reached the platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/script_harness.h"
#include "window/window_commands.h"

namespace kivra::window {
namespace {

struct FakeHost final : WindowHost {
  std::vector<std::string> calls;
  bool run_while_inactive = true;
  std::array<bool, 4> timers{true, true, true, true};
  LayerSetAnswer show_layer_set(int w, std::string_view name) override {
    calls.push_back("layer set " + std::to_string(w) + " " + std::string(name));
    if (name == "none") return LayerSetAnswer::missing;
    return name == "flat" ? LayerSetAnswer::no_size : LayerSetAnswer::shown;
  }
  bool apply(const WindowRecord& r) override {
    calls.push_back("apply " + std::to_string(r.number) + " " + r.title + " " + std::to_string(r.width) + "x" +
                    std::to_string(r.height) + (r.visible ? " shown" : " hidden"));
    return r.title != "unopenable";
  }
  void raise(int w) override { calls.push_back("raise " + std::to_string(w)); }
  void set_full_screen(bool on) override { calls.push_back(on ? "full screen" : "windowed"); }
  void minimise(int w, bool hide) override { calls.push_back("minimise " + std::to_string(w) + (hide ? " hide" : "")); }
  void restore(int w) override { calls.push_back("restore " + std::to_string(w)); }
  void toggle_maximised(int w) override { calls.push_back("maximise " + std::to_string(w)); }
  std::array<int, 2> outer_position(int) override { return {30, 40}; }
  Extent client_size(int) override { return {1000, 750}; }
  Extent game_size() override { return {800, 600}; }
  Extent desktop_size() override { return {1920, 1080}; }
  void set_run_while_inactive(bool run) override { run_while_inactive = run; }
  void set_game_size(int w, int h) override { calls.push_back("game " + std::to_string(w) + "x" + std::to_string(h)); }
  void set_timer_running(int t, bool running) override { timers[static_cast<std::size_t>(t)] = running; }
  void set_screen_saver_allowed(bool allowed) override { calls.push_back(allowed ? "saver on" : "saver off"); }
  void set_cursor_shown(bool shown) override { calls.push_back(shown ? "cursor shown" : "cursor hidden"); }
  void set_cursor_shape(CursorShape shape) override { calls.push_back("shape " + std::to_string(int(shape))); }
  void set_cursor_from_layer(std::string_view layer, std::int64_t x, std::int64_t y) override {
    calls.push_back("layer cursor " + std::string(layer) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void move_pointer(std::optional<int> x, std::optional<int> y) override {
    calls.push_back("pointer " + (x ? std::to_string(*x) : "-") + "," + (y ? std::to_string(*y) : "-"));
  }
  bool set_menu_bar(int w, std::string_view path) override {
    calls.push_back("menu bar " + std::to_string(w) + " [" + std::string(path) + "]");
    return path != "missing/";
  }
  void set_stacking(int w, Stacking s) override {
    calls.push_back("stacking " + std::to_string(w) + " " + std::to_string(int(s)));
  }
  void flash(int w, FlashRequest f) override {
    calls.push_back("flash " + std::to_string(w) + " " + std::to_string(int(f.kind)) + " " + std::to_string(f.count));
  }
  void set_drag_area(int w, std::string_view layer) override {
    calls.push_back("drag " + std::to_string(w) + " " + std::string(layer));
  }
  void set_shape(int w, std::string_view layer) override {
    calls.push_back("shape " + std::to_string(w) + " " + std::string(layer));
  }
  int monitor() override { return 2; }
};

struct Harness : kivra::testing::ScriptHarness {
  WindowRecords records = make_window_records(800, 600);
  InputState input;
  FakeHost host;
  CursorState cursor;
  WindowCommandContext context{records, input, host, cursor};
  Harness() {
    records[0].exists = true;
    records[0].active = true;
    install_window_commands(vm, context);
  }
  bool run(const std::string& source) {
    if (!start(source + "quit\n")) return false;
    frames(1);
    return true;
  }
};

TEST(WindowCommands, WindowNumbersAndTitlesAreChecked) {
  struct Case {
    const char* script;
    std::vector<int> reports;
  };
  const Case cases[] = {
      {"window window=2 visible=1\n", {kMsgWindowNoTitle}},
      {"window window=4 title=\"x\"\n", {kMsgWindowValue}},
      {"window window=-1\n", {kMsgWindowValue}},
      {"window window=0 stacking=3\n", {kMsgWindowValue}},
      {"window window=0 close_mode=3\n", {kMsgWindowValue}},
      {"window window=1 title=\"s\" close_mode=3 stacking=3\n", {}},
      {"window_hide window=0\n", {kMsgHideMainWindow}},
      {"window window=0 width=9000\n", {kMsgWindowValue}},
      {"window window=1 title=\"s\" height=8193\n", {kMsgWindowValue}},
      {"window window=1 title=\"s\" layer_set=\"none\"\n", {kMsgLayerSetMissing}},
      {"window window=1 title=\"s\" layer_set=\"flat\"\n", {}},  // the host tells the player and ends the engine
      {"window window=2 title=\"unopenable\"\n", {}},
  };
  for (const Case& c : cases) {
    Harness h;
    ASSERT_TRUE(h.run(c.script)) << c.script;
    EXPECT_EQ(h.numbers(), c.reports) << c.script;
  }
}

TEST(WindowCommands, TheWindowCommandSetsTheRecordAndThePlatformFollows) {
  Harness h;
  ASSERT_TRUE(h.run("window title=\"Game\" width=1000 main_x=-50 main_y=5000 close_mode=1 maximise_allowed=0 resizable=1\n"
                    "window window=3 title=\"Sub\" visible=1 x=100 y=200\n"
                    "window foreground=1 full_screen=1 minimise=2\n"));
  EXPECT_TRUE(h.numbers().empty());
  const WindowRecord& main = h.records[0];
  EXPECT_EQ(main.title, "Game");
  EXPECT_EQ(main.width, 1000);
  EXPECT_EQ(main.height, 750);  // the height follows the game's aspect
  EXPECT_EQ(main.x, 0);         // kept on the desktop
  EXPECT_EQ(main.y, 1080 - 750);
  EXPECT_EQ(main.close_mode, CloseMode::ask);
  EXPECT_FALSE(main.maximise_allowed);
  EXPECT_TRUE(main.resizable);
  EXPECT_TRUE(h.records[3].exists);
  EXPECT_EQ(h.records[3].x, 100);
  EXPECT_EQ(h.host.calls, (std::vector<std::string>{"apply 0 Game 1000x750 hidden", "apply 3 Sub 128x128 shown",
                                                    "apply 0 Game 1000x750 hidden", "raise 0", "full screen",
                                                    "minimise 0 hide"}));
}

TEST(WindowCommands, SubWindowsStayOnTheDesktopAndShowTheirLayerSet) {
  struct Case {
    const char* script;
    int x, y, width, height;
    const char* layer_set;
    bool exists;
  };
  const Case cases[] = {
      {"window window=1 title=\"s\" x=5000 y=-70\n", 1920 - 128, 0, 128, 128, "", true},
      {"window window=1 title=\"s\" width=400 x=1800 y=1000 layer_set=\"S1/\"\n", 1920 - 400, 1080 - 400, 400, 400,
       "S1/", true},
      {"window window=1 title=\"s\" layer_set=\"S1/\"\nwindow window=1 layer_set=\"none\"\n", 0, 0, 128, 128, "S1/",
       true},
      {"window window=1 title=\"unopenable\" x=10\n", 0, 0, 128, 128, "", false},
      {"window window=1 title=\"s\" x=1792 y=952\nwindow window=1 width=400\n", 1920 - 400, 1080 - 400, 400, 400, "",
       true},
  };
  for (const Case& c : cases) {
    Harness h;
    ASSERT_TRUE(h.run(c.script)) << c.script;
    const WindowRecord& r = h.records[1];
    EXPECT_EQ(r.x, c.x) << c.script;
    EXPECT_EQ(r.y, c.y) << c.script;
    EXPECT_EQ(r.width, c.width) << c.script;
    EXPECT_EQ(r.height, c.height) << c.script;
    EXPECT_EQ(r.layer_set, c.layer_set) << c.script;
    EXPECT_EQ(r.exists, c.exists) << c.script;
  }
}

TEST(WindowCommands, TheMenuArgumentBuildsTheMenuBar) {
  struct Case {
    const char* script;
    std::vector<std::string> calls;
    std::vector<int> reports;
  } cases[] = {
      {"window menu=\"main/\"\n", {"menu bar 0 [main/]", "apply 0   800x600 hidden"}, {}},
      {"window menu=\"\"\n", {"menu bar 0 []", "apply 0   800x600 hidden"}, {}},  // an empty path removes it
      {"window menu=\"missing/\"\n", {"menu bar 0 [missing/]"}, {kMsgMenuGroupMissing}},
      {"window title=\"t\"\n", {"apply 0 t 800x600 hidden"}, {}},  // no menu argument: the bar stays
  };
  for (const Case& c : cases) {
    Harness h;
    ASSERT_TRUE(h.run(c.script)) << c.script;
    EXPECT_EQ(h.host.calls, c.calls) << c.script;
    EXPECT_EQ(h.numbers(), c.reports) << c.script;
  }
}

TEST(WindowCommands, StackingFlashDragAreaShapeAndTheMaximiseBoxReachTheHost) {
  struct Case {
    const char* script;
    std::vector<std::string> calls;  // after the apply
    int stacking;
    std::optional<bool> maximise_box;
    bool resizable;
  };
  const Case cases[] = {
      {"window stacking=1\n", {"stacking 0 1"}, 1, std::nullopt, false},
      {"window window=2 title=\"s\" stacking=3\n", {"stacking 2 3"}, 3, std::nullopt, false},
      // A refused value stops the command before anything reaches the window.
      {"window stacking=7 flash_flags=3\n", {}, 0, std::nullopt, false},
      {"window flash_flags=3 flash_count=4\n", {"flash 0 2 4"}, 0, std::nullopt, false},
      {"window flash_flags=2 flash_count=0\n", {}, 0, std::nullopt, false},  // zero flashes: nothing to ask
      {"window flash_flags=0\n", {"flash 0 1 0"}, 0, std::nullopt, false},
      {"window flash_flags=12\n", {"flash 0 3 0"}, 0, std::nullopt, false},
      {"window drag_area=\"bar\" shape=\"mask\"\n", {"shape 0 mask", "drag 0 bar"}, 0, std::nullopt, false},
      {"window drag_area=\"\"\n", {"drag 0 "}, 0, std::nullopt, false},
      {"window maximise_box=1\n", {}, 0, true, false},
      {"window maximise_box=2 resizable=1\n", {}, 0, false, true},
      {"window maximise_box=0\n", {}, 0, false, false},
  };
  for (const Case& c : cases) {
    Harness h;
    ASSERT_TRUE(h.run(c.script)) << c.script;
    std::vector<std::string> after;
    bool applied = false;
    for (const std::string& call : h.host.calls) {
      if (call.rfind("apply ", 0) == 0) applied = true;
      else if (applied) after.push_back(call);
    }
    EXPECT_EQ(after, c.calls) << c.script;
    const WindowRecord& r = h.records[std::string(c.script).find("window=2") != std::string::npos ? 2 : 0];
    EXPECT_EQ(r.stacking, c.stacking) << c.script;
    EXPECT_EQ(r.maximise_box, c.maximise_box) << c.script;
    EXPECT_EQ(frame_resizable(r), c.maximise_box.value_or(false) || c.resizable) << c.script;
  }
}

TEST(WindowCommands, WindowInfoReadsBySelector) {
  Harness h;
  h.records[0].transparency = 77;
  h.records[0].full_screen = true;
  ASSERT_TRUE(h.run(R"(.var v int[12]
.var t text
.var none int = 5
window window=2 title="Two"
window_info window=0 var=v[0] exists=1
window_info window=0 var=v[1] transparency=1 exists=1
window_info window=0 var=v[2] transparency=1
window_info window=0 var=v[3] active=1
window_info window=0 var=v[4] left=1
window_info window=0 var=v[5] top=1
window_info window=0 var=v[6] client_width=1
window_info window=0 var=v[7] full_screen=1 maximised=1
window_info window=0 var=v[8] minimised=1 maximised=1
window_info window=2 var=v[9] width=1
window_info window=2 var=t title=1
window_info window=1 var=none transparency=1
window_info window=2 var=v[10] monitor=1
)"));
  EXPECT_TRUE(h.numbers().empty());
  // The monitor is window 0's, whichever window is asked about.
  const std::vector<std::int64_t> expected{1, 1, 77, 1, 30, 40, 1000, 1, 0, 128, 2, 0};
  EXPECT_EQ(h.var("v").integers, expected);
  EXPECT_EQ(h.t("t"), "Two");
  EXPECT_EQ(h.i("none"), 0);  // a window that does not exist gives 0
  EXPECT_EQ(h.records[0].x, 30);
}

TEST(WindowCommands, InputSwitchesAndScreenSettings) {
  Harness h;
  ASSERT_TRUE(h.run("input_switch keyboard=0 joystick=1 mouse=0\n"
                    "input_switch mouse=0\n"
                    "screen screen_saver=0 run_while_inactive=0 timer1=0 timer3=0 width=1024 height=768\n"));
  EXPECT_FALSE(h.input.switches().keyboard);
  EXPECT_TRUE(h.input.switches().joystick);
  EXPECT_FALSE(h.input.switches().mouse);
  EXPECT_FALSE(h.host.run_while_inactive);
  EXPECT_EQ(h.host.timers, (std::array<bool, 4>{true, false, true, false}));
  EXPECT_EQ(h.records[0].width, 1024);
  EXPECT_EQ(h.host.calls, (std::vector<std::string>{"saver off", "game 1024x768"}));
  EXPECT_EQ(h.cursor.update({}), false);  // mouse input off hides the cursor at the next update
}

TEST(WindowCommands, TheCursorCommand) {
  Harness h;
  ASSERT_TRUE(h.run("cursor mode=1 delay=1000 show_on_move=0 show_on_click=1 x=40\n"
                    "cursor y=30 shape=11\ncursor shape=99\n"
                    "cursor shape=3 layer=\"pointer\" hot_x=5 hot_y=7\ncursor layer=\"arrow\"\n"));
  EXPECT_EQ(h.cursor.mode(), CursorMode::automatic);
  EXPECT_FALSE(h.cursor.show_on_move);
  EXPECT_TRUE(h.cursor.show_on_left);
  // The layer comes after the shape, so it is the cursor left; a hot spot not given is 0.
  EXPECT_EQ(h.host.calls, (std::vector<std::string>{"pointer 40,-", "pointer -,30", "shape 11", "shape 0", "shape 3",
                                                    "layer cursor pointer 5,7", "layer cursor arrow 0,0"}));
  h.cursor.update({0, false, false, false, false});
  EXPECT_EQ(h.cursor.update({1000, false, false, false, false}), false);  // the delay given
}

TEST(WindowCommands, RunWhileInactiveIsTakenOnlyWhileActive) {
  Harness h;
  h.records[0].active = false;
  ASSERT_TRUE(h.run("screen run_while_inactive=0\n"));
  EXPECT_TRUE(h.host.run_while_inactive);
}

}  // namespace
}  // namespace kivra::window
