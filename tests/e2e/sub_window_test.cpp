// Sub-windows and display modes through whole runs: a sub-window opened by
// the window command shows its own layer set (read back by
// --screenshot-window), is kept on the desktop, hides, shows again and
// closes by its close mode; full screen with a change of display mode
// takes the mode the display lists, falls back to windowed when it cannot,
// and leaves the desktop's mode when the run ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/modules/windows_module.h"
#include "platform/headless/headless_window.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/pictures.h"
#include "tests/e2e/program_run.h"
#include "tools/kbn/config_writers.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

constexpr Rgb kMain{30, 60, 90};
constexpr Rgb kSubPicture{250, 200, 20};

// Window 0 shows W0 with its background; sub-window 1 (64 x 64, the set
// 64 x 48) shows the set :S1/ with one picture at (8, 4).
const char* const kSubWindowGame = R"(.config width=160 height=120 title="main"
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name=":S1/" width=64 height=48 order=5
set_layer name=":S1/pic" number=0 file="pic.png" order=1 x=8 y=4
window window=1 title="sub" width=64 visible=1 x=100 y=50 layer_set=":S1/"
loop
  wait frames=1
end
)";

struct SubWindowGame {
  SubWindowGame() : game(kSubWindowGame) {
    EXPECT_TRUE(write_solid_png(game.path() / "bg.png", 160, 120, kMain));
    EXPECT_TRUE(write_solid_png(game.path() / "pic.png", 20, 10, kSubPicture));
  }
  fixture::GameFolder game;
};

TEST(SubWindow, TheProgramShowsASubWindowsOwnLayerSet) {
  SubWindowGame g;
  const auto main_shot = g.game.path() / "main.png";
  const auto sub_shot = g.game.path() / "sub.png";
  const ProgramResult r =
      run_shell(built("kivra") + " --headless --fake-clock --frames 5 --set lock_folder=" +
                shell_quote(g.game.path().string()) + " --screenshot " + shell_quote(main_shot.string()) +
                " --screenshot-window 1:" + shell_quote(sub_shot.string()) + " " + shell_quote(g.game.path().string()));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Picture main = read_png(main_shot);
  ASSERT_EQ(main.width, 160);
  EXPECT_EQ(main.at(10, 8), kMain) << "the sub-window's set is not part of the main picture";
  const Picture sub = read_png(sub_shot);
  ASSERT_EQ(sub.width, 64);
  ASSERT_EQ(sub.height, 64);
  EXPECT_EQ(sub.at(8, 4), kSubPicture);
  EXPECT_EQ(sub.at(27, 13), kSubPicture);
  EXPECT_EQ(sub.at(28, 4), (Rgb{0, 0, 0})) << "the set's empty part";
  EXPECT_EQ(sub.at(8, 3), (Rgb{0, 0, 0}));
  EXPECT_EQ(sub.at(30, 60), (Rgb{0, 0, 0})) << "below the set, the client is black";

  // A sub-window that is not open has no picture: a clear message and a failed run.
  const ProgramResult none =
      run_shell(built("kivra") + " --headless --fake-clock --frames 2 --set lock_folder=" +
                shell_quote(g.game.path().string()) + " --screenshot-window 2:" +
                shell_quote((g.game.path() / "none.png").string()) + " " + shell_quote(g.game.path().string()));
  EXPECT_NE(none.exit_code, 0);
  EXPECT_NE(none.output.find("no screenshot of window 2"), std::string::npos) << none.output;
  const ProgramResult bad = run_shell(built("kivra") + " --headless --screenshot-window 4:x.png " +
                                      shell_quote(g.game.path().string()));
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.output.find("--screenshot-window needs a sub-window 1 to 3"), std::string::npos) << bad.output;
}

std::string write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

platform::HeadlessWindowSystem& windows_of(GameRun& run) {
  return dynamic_cast<platform::HeadlessWindowSystem&>(*run.platform->windows);
}

// Frame by frame the game reads sub-window 1's record; key H hides it, S
// shows it again, M moves it far off the desktop; the first close request
// (mode 0) is noted and turns the close mode to 3, so the second closes it.
const char* const kLifecycleGame = R"(.config width=160 height=120 title="main"
.var exists int[12]
.var visible int[12]
.var left int[12]
.var closes int[12]
.var f int
.label SYSTEM_START
set_layer name=":S1/" width=32 height=32 order=5
window window=1 title="sub" visible=1 layer_set=":S1/"
loop
  f += 1
  if key_frames[72] == 1
    window_hide window=1
  end
  if key_frames[83] == 1
    window window=1 visible=1
  end
  if key_frames[77] == 1
    window window=1 x=5000 y=-70
  end
  if close_request != 0
    closes[f] = close_request
    close_request = 0
    window window=1 close_mode=3
  end
  if f < 12
    window_info window=1 var=exists[f] exists=1
    window_info window=1 var=visible[f] visible=1
    window_info window=1 var=left[f] left=1
  end
  wait frames=1
end
)";

TEST(SubWindow, OpensHidesShowsMovesOnTheDesktopAndClosesByItsCloseMode) {
  fixture::GameFolder game(kLifecycleGame);
  const std::string script = write_file(game.path() / "input.txt", R"(3 key_down h
4 key_up h
5 key_down s
6 key_up s
6 key_down m
7 key_up m
8 close 1
9 close 1
)");
  GameRun run(game.path(), 11, {}, {}, [&](engine::EngineOptions& o) { o.input_script = script; });
  std::vector<std::uint64_t> presents;
  std::vector<bool> open;
  auto& present = run.engine->frame_stage(FrameStageId::present);
  present = [&, inner = present] {
    const int r = inner();
    platform::Window* sub = run.engine->window(1);
    open.push_back(sub != nullptr);
    presents.push_back(sub ? dynamic_cast<platform::HeadlessWindow&>(*sub).frames_presented() : 0);
    return r;
  };
  ASSERT_EQ(run.run(), 0) << run.output();
  auto v = run.variables();
  EXPECT_EQ(v[1000], "0,1,1,1,1,1,1,1,1,0,0,0") << "closed by the second close request";
  EXPECT_EQ(v[1001], "0,1,1,0,0,1,1,1,1,0,0,0") << "hidden by the hide command, shown again";
  // 5000 keeps the window's 128 pixels on the 1920-pixel desktop; -70 becomes 0.
  EXPECT_EQ(v[1002], "0,0,0,0,0,0,1792,1792,1792,0,0,0");
  EXPECT_EQ(v[1003], "0,0,0,0,0,0,0,0,2,0,0,0") << "close mode 0 tells the script: window number + 1";
  ASSERT_EQ(presents.size(), 11u);
  EXPECT_EQ(open, (std::vector<bool>{true, true, true, true, true, true, true, true, false, false, false}));
  EXPECT_GT(presents[0], 0u) << "shown with its set from the first frame";
  EXPECT_EQ(presents[3], presents[2]) << "a hidden window is not presented";
  EXPECT_GT(presents[4], presents[3]) << "shown again, it is painted at once";
  EXPECT_EQ(windows_of(run).open_windows(), 0u) << "every window ended with the run";
}

TEST(SubWindow, ASetThatCannotBeShownIsRefused) {
  struct Case {
    const char* what;
    const char* set;
    const char* output;     // what the run reports
    std::uint64_t frames;   // the frames it ran
  };
  const Case cases[] = {
      {"a missing set is reported as the layer commands report one", ":nothing/", "101250", 1},
      {"a set of no size ends the engine with a message", ":flat/",
       "サイズが 0x0 のレイヤセットを表示対象に指定することは出来ません。", 1},
  };
  for (const Case& c : cases) {
    fixture::GameFolder game(std::string(R"(.config width=160 height=120 title="main"
.label SYSTEM_START
set_layer name=":flat/" width=0 height=0 order=5
window window=1 title="sub" visible=1 layer_set=")") + c.set + R"("
loop
  wait frames=1
end
)");
    GameRun run(game.path(), 5);
    run.run();
    EXPECT_NE(run.output().find(c.output), std::string::npos) << c.what << run.output();
    EXPECT_EQ(run.engine->frame_counter, c.frames) << c.what;
    EXPECT_EQ(run.modules().windows.records()[1].layer_set, "") << c.what;
  }
}

TEST(SubWindow, MinimisingOrHidingASubWindowLeavesTheGameRunning) {
  fixture::GameFolder game(R"(.config width=160 height=120 title="main"
.var walks int
.label SYSTEM_START
window window=2 title="two" visible=1
window_hide window=2
window window=1 title="sub" visible=1
wait frames=1
walks += 1
window window=1 minimise=1
loop
  walks += 1
  wait frames=1
end
)");
  GameRun run(game.path(), 6);
  ASSERT_EQ(run.run(), 0) << run.output();
  EXPECT_EQ(run.variables()[1000], "6") << "the scripts ran in every frame";
}

TEST(SubWindow, ReadsThePointerInItsOwnClientArea) {
  // Sub-window 1 lies at (100, 50) of the desktop, the main window at (0, 0).
  fixture::GameFolder game(R"(.config width=160 height=120 title="main"
.var x1 int[5]
.var y1 int[5]
.var x0 int[5]
.var f int
.label SYSTEM_START
window window=1 title="sub" width=64 visible=1 x=100 y=50
loop
  f += 1
  if f < 5
    x1[f] = mouse_x1
    y1[f] = mouse_y1
    x0[f] = mouse_x
  end
  wait frames=1
end
)");
  const std::string script = write_file(game.path() / "input.txt", "2 mouse_move 130 70\n3 mouse_move 10 10\n");
  GameRun run(game.path(), 4, {}, {}, [&](engine::EngineOptions& o) { o.input_script = script; });
  ASSERT_EQ(run.run(), 0) << run.output();
  auto v = run.variables();
  EXPECT_EQ(v[1000], "0,0,30,-90,-90") << "(none before it opens) the desktop pointer less the sub-window's place";
  EXPECT_EQ(v[1001], "0,0,20,-40,-40");
  EXPECT_EQ(v[1002], "0,0,130,10,10") << "window 0 reads its own";
}

// The settings tool's kvcfg.dat, but for index 6: 0 asks full screen to
// change the display mode, 1 keeps the desktop's.
void set_mode_change(const fixture::GameFolder& game, bool change) {
  kbn::SettingsFields fields = kbn::default_user_settings();
  fields[kbn::kUserKeepDesktopMode] = change ? 0 : 1;
  game.write("kvcfg.dat", kbn::write_settings_fields(fields));
}

const char* const kFullScreenGame = R"(.config width=800 height=600 title="main"
.var full int
.var width int
.var height int
.label SYSTEM_START
window full_screen=1
wait frames=1
window_info window=0 var=full full_screen=1
window_info window=0 var=width client_width=1
window_info window=0 var=height client_height=1
loop
  wait frames=1
end
)";

TEST(DisplayModes, FullScreenChangesToAListedModeOrStaysWindowed) {
  struct Case {
    const char* what;
    bool change_mode;
    std::string script;          // input script lines
    std::string full, width;     // what the game read
    platform::DisplayMode during;  // the display's mode while running
    std::vector<int> reports;
    std::string box;             // a part of the box shown
  };
  const platform::DisplayMode desktop{1920, 1080, 32, 60};
  const Case cases[] = {
      {"keeping the desktop's mode", false, "1 display_modes 1920x1080x32@60 1280x720x32@60\n", "1", "1920", desktop,
       {}, ""},
      {"a display with only its desktop mode changes to that", true, "", "1", "1920", desktop, {}, ""},
      {"the smallest listed 16:9 mode holding 800 x 600",  true,
       "1 display_modes 1920x1080x32@60 1600x900x32@60 1280x720x32@75 1280x720x32@60 1024x768x32@60\n", "1", "1280",
       {1280, 720, 32, 60}, {}, ""},
      {"a mode of another depth is passed over", true, "1 display_modes 1920x1080x32@60 1600x900x32@60 1280x720x16@60\n",
       "1", "1600", {1600, 900, 32, 60}, {}, ""},
      {"no listed mode: windowed with a message", true, "1 display_modes\n", "0", "800", desktop, {},
       "1920 x 1080"},
      {"a refused change: windowed with a report", true, "1 refuse_display_mode\n", "0", "800", desktop, {105210}, ""},
  };
  for (const Case& c : cases) {
    fixture::GameFolder game(kFullScreenGame);
    set_mode_change(game, c.change_mode);
    const std::string script = write_file(game.path() / "input.txt", "# display\n" + c.script);
    GameRun run(game.path(), 4, {}, {}, [&](engine::EngineOptions& o) { o.input_script = script; });
    platform::DisplayMode during;
    auto& present = run.engine->frame_stage(FrameStageId::present);
    present = [&, inner = present] {
      during = windows_of(run).current_display_mode();
      return inner();
    };
    ASSERT_EQ(run.run(), 0) << c.what << run.output();
    auto v = run.variables();
    EXPECT_EQ(v[1000], c.full) << c.what;
    EXPECT_EQ(v[1001], c.width) << c.what;
    EXPECT_EQ(during, c.during) << c.what;
    EXPECT_EQ(windows_of(run).current_display_mode(), desktop) << c.what << ": the desktop's mode after the run";
    for (int n : c.reports) {
      EXPECT_NE(run.output().find(std::to_string(n)), std::string::npos) << c.what << run.output();
    }
    if (!c.box.empty()) {
      EXPECT_NE(run.output().find(c.box), std::string::npos) << c.what << run.output();
    }
  }
}

}  // namespace
}  // namespace kivra::e2e
