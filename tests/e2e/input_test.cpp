// Player input through a whole run: a scripted input file (--input-script)
// replayed into a small game reaches its key counters, mouse position and
// close requests, a click moves a dot where the player clicked in a window
// of another size, the record of a run replays to the same run, and an
// inactive window pauses the tasks and the timers; the input script also
// answers boxes and dialogs and drives the notification icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/modules/windows_module.h"
#include "platform/headless/headless_dialogs.h"
#include "platform/headless/headless_message_box.h"
#include "platform/headless/headless_window.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/program_run.h"
#include "tests/e2e/pictures.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

constexpr Rgb kBackground{0x20, 0x40, 0x60};
constexpr Rgb kDot{200, 100, 50};

// Per frame f (1-11) the game notes key counters and the mouse; a click
// puts the dot where it was; the first close request is noted and turns
// the close mode to "quit", so the second one ends the run.
const char* const kInputGame = R"(.config width=128 height=96 title="input"
.var esc int[12]
.var left int[12]
.var wheel int[12]
.var mx int[12]
.var closes int[12]
.var f int
.var presses int
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name="dot" number=0 file="dot.png" order=2
loop
  f += 1
  if f < 12
    esc[f] = key_frames[27]
    left[f] = key_frames[1]
    wheel[f] = key_frames[5]
    mx[f] = mouse_x
  end
  if key_frames[1] == 1
    set_layer name="dot" number=0 x=mouse_x y=mouse_y
  end
  if close_request != 0
    closes[f] = close_request
    close_request = 0
    window close_mode=2
  end
  wait frames=1
end
)";

const char* const kInputScript = R"(# escape held from turn 2 to 4, a click at (40, 30) of a 256 x 192 client
2 key_down escape
3 mouse_move 40 30
4 mouse_down 1 40 30
5 key_up escape
5 mouse_up 1 40 30
6 wheel 1
7 close
9 close
)";

std::string write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The smooth scaler may give a flat colour one lower.
bool near(Rgb a, Rgb b) {
  auto ok = [](int s, int f) { return s == f || s == f - 1; };
  return ok(a.r, b.r) && ok(a.g, b.g) && ok(a.b, b.b);
}

struct InputGame {
  InputGame() : game(kInputGame) {
    EXPECT_TRUE(write_solid_png(game.path() / "bg.png", 128, 96, kBackground));
    EXPECT_TRUE(write_solid_png(game.path() / "dot.png", 8, 6, kDot));
  }
  fixture::GameFolder game;
};

TEST(Input, AScriptedRunReachesTheScriptsVariablesAndTheScreen) {
  InputGame g;
  const std::string script = write_file(g.game.path() / "input.txt", kInputScript);
  const auto shot = g.game.path() / "shot.png";
  const auto record = g.game.path() / "record.txt";
  GameRun run(g.game.path(), 60, shot.string(), {}, [&](engine::EngineOptions& o) {
    o.input_script = script;
    o.record_input = record.string();
    o.window_size = std::pair<int, int>{256, 192};
  });
  ASSERT_EQ(run.run(), 0) << run.output();
  // The second close ended the run: the pump before frame 9 saw it.
  EXPECT_EQ(run.engine->frame_counter, 8u);
  auto v = run.variables();
  EXPECT_EQ(v[1000], "0,-1,1,2,3,-1,-2,-3,-4,0,0,0");       // escape
  EXPECT_EQ(v[1001], "0,-1,-2,-3,1,-1,-2,-3,-4,0,0,0");     // left button
  EXPECT_EQ(v[1002], "0,-1,-2,-3,-4,-5,1,-1,-2,0,0,0");     // wheel forward
  EXPECT_EQ(v[1003], "0,0,0,20,20,20,20,20,20,0,0,0");      // mouse x in picture units
  EXPECT_EQ(v[1004], "0,0,0,0,0,0,0,1,0,0,0,0");            // the close request of window 0
  // The dot went where the click was: picture (20, 15), shown twice as large.
  const Picture shown = read_png(shot);
  ASSERT_EQ(shown.width, 256);
  ASSERT_EQ(shown.height, 192);
  EXPECT_TRUE(near(shown.at(47, 36), kDot)) << shown.at(47, 36);
  EXPECT_TRUE(near(shown.at(20, 20), kBackground)) << shown.at(20, 20);
  EXPECT_TRUE(near(shown.at(70, 36), kBackground)) << shown.at(70, 36);

  // The record replays to the same run, clock readings included.
  const std::string recorded = read_file(record);
  EXPECT_NE(recorded.find("2 key_down 27\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("4 mouse_down 1 40 30\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("9 close\n"), std::string::npos) << recorded;
  GameRun again(g.game.path(), 60, {}, {}, [&](engine::EngineOptions& o) {
    o.input_script = record.string();
    o.window_size = std::pair<int, int>{256, 192};
  });
  ASSERT_EQ(again.run(), 0) << again.output();
  EXPECT_EQ(again.engine->frame_counter, 8u);
  EXPECT_EQ(again.variables(), v);
}

TEST(Input, ABadInputScriptEndsStartUpWithItsLine) {
  InputGame g;
  const std::string script = write_file(g.game.path() / "bad.txt", "1 key_down escape\n2 jump\n");
  GameRun run(g.game.path(), 5, {}, {}, [&](engine::EngineOptions& o) { o.input_script = script; });
  EXPECT_NE(run.run(), 0);
  EXPECT_NE(run.output().find("bad.txt: line 2: unknown event \"jump\""), std::string::npos) << run.output();
}

TEST(Input, AnInactiveWindowPausesTheTasksAndTheTimers) {
  fixture::GameFolder game(R"(
.var t int[12]
.var f int
.label SYSTEM_START
screen run_while_inactive=0
loop
  f += 1
  if f < 12
    t[f] = timer
  end
  wait frames=1
end
)");
  // Focus goes at turn 4 and comes back three turns later: frame 4 waits
  // inside its walk while the paused game pumps turns 5 to 8.
  const std::string script = write_file(game.path() / "focus.txt", "4 focus_lost\n7 focus_gained\n");
  GameRun run(game.path(), 8, {}, {}, [&](engine::EngineOptions& o) { o.input_script = script; });
  ASSERT_EQ(run.run(), 0) << run.output();
  auto v = run.variables();
  std::vector<std::int64_t> t;
  std::stringstream in(v[1000]);
  for (std::string item; std::getline(in, item, ',');) t.push_back(std::stoll(item));
  ASSERT_EQ(t.size(), 12u);
  // The timer moves by at most one frame period (16 or 17 ms) a frame: the
  // 30 ms the frame waited inactive are not counted. (After the pause the
  // pacer catches up, so a frame may also move it less.)
  for (std::size_t f = 2; f <= 8; ++f) {
    EXPECT_GE(t[f] - t[f - 1], 0) << f;
    EXPECT_LE(t[f] - t[f - 1], 17) << f;
  }
  EXPECT_EQ(v[1001], "8");  // the task ran in every frame, none lost to the pause
  // One turn before each frame and at the end, and four while paused: the
  // pause pumps until it sees the focus back, and once more as it leaves.
  EXPECT_EQ(run.modules().windows.turn(), 9u + 4u);
}


TEST(Input, TheDebugEscapeSeesThePointerInTheFourCornersOfTheDesktop) {
  // A busy script, so the machine looks at the pointer within every frame.
  fixture::GameFolder game(R"(
.var spins int
.label SYSTEM_START
loop
  loop 600
    spins += 1
  end
  wait frames=1
end
)");
  const std::string script = write_file(game.path() / "corners.txt",
                                        "2 mouse_move 0 0\n3 mouse_move 0 1079\n4 mouse_move 1919 0\n"
                                        "5 mouse_move 1919 1079\n");
  GameRun run(game.path(), 60, {}, {}, [&](engine::EngineOptions& o) {
    o.input_script = script;
    o.settings.debug_mode = true;
  });
  ASSERT_EQ(run.run(), 0) << run.output();
  // The question was asked (and answered Yes by the headless box) in frame 5.
  EXPECT_NE(run.output().find("強制的に終了します。よろしいですか？"), std::string::npos) << run.output();
  EXPECT_EQ(run.engine->frame_counter, 5u);
}

TEST(Input, FullScreenShowsThePictureScaledOnTheDesktopAndReturns) {
  InputGame g;
  // Full screen from the start; the window command leaves it after frame 3.
  fixture::GameFolder back(R"(.config width=128 height=96
.var f int
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
wait frames=3
window full_screen=0
loop
  wait frames=1
end
)");
  ASSERT_TRUE(write_solid_png(back.path() / "bg.png", 128, 96, kBackground));
  struct Case {
    const fixture::GameFolder& game;
    std::uint64_t frames;
    int width, height;
  };
  for (const Case& c : {Case{g.game, 3, 1920, 1080}, Case{back, 6, 128, 96}}) {
    const auto shot = c.game.path() / "full.png";
    GameRun run(c.game.path(), c.frames, shot.string(), {}, [&](engine::EngineOptions& o) { o.fullscreen = true; });
    ASSERT_EQ(run.run(), 0) << run.output();
    const Picture shown = read_png(shot);
    ASSERT_EQ(shown.width, c.width);
    ASSERT_EQ(shown.height, c.height);
    if (c.width == 1920) {
      // 128 x 96 fits the 1920 x 1080 desktop as 1440 x 1080, 240 from the left.
      EXPECT_EQ(shown.at(239, 540), (Rgb{0, 0, 0}));
      EXPECT_EQ(shown.at(1680, 540), (Rgb{0, 0, 0}));
      EXPECT_TRUE(near(shown.at(240, 540), kBackground)) << shown.at(240, 540);
      EXPECT_TRUE(near(shown.at(1679, 540), kBackground)) << shown.at(1679, 540);
    }
  }
}

TEST(Input, TheCursorHidesItselfAfterTheDelayAndComesBackOnMovement) {
  fixture::GameFolder game(R"(
.label SYSTEM_START
cursor mode=1 delay=1000
loop
  wait frames=1
end
)");
  const std::string script = write_file(game.path() / "move.txt", "100 mouse_move 5 5\n");
  GameRun run(game.path(), 110, {}, {}, [&](engine::EngineOptions& o) { o.input_script = script; });
  std::vector<bool> shown;  // after each frame's input stage
  auto input = run.engine->frame_stage(FrameStageId::input);
  run.engine->frame_stage(FrameStageId::input) = [&] {
    const int r = input();
    shown.push_back(dynamic_cast<platform::HeadlessWindowSystem&>(*run.platform->windows).cursor_visible());
    return r;
  };
  ASSERT_EQ(run.run(), 0) << run.output();
  ASSERT_EQ(shown.size(), 110u);
  // The timer starts in frame 2 (the command ran in frame 1's walk): a
  // second of 60 frames later the cursor goes; the movement of turn 100
  // brings it back in frame 100.
  std::size_t hidden_from = 0;
  while (hidden_from < shown.size() && shown[hidden_from]) ++hidden_from;
  EXPECT_GE(hidden_from + 1, 61u);
  EXPECT_LE(hidden_from + 1, 63u);
  EXPECT_FALSE(shown[98]);
  EXPECT_TRUE(shown[99]);
}

// A layer's picture becomes the cursor, its hot spot kept inside; a system
// cursor replaces it; a cursor the window system cannot make is told once
// per layer and leaves the cursor as it was.
TEST(Input, ALayerBecomesTheCursor) {
  fixture::GameFolder game(R"(
.var f int
.label SYSTEM_START
set_layer name="ptr" number=0 file="ptr.png" order=1 visible=0
set_layer name="other" number=0 file="ptr.png" order=2 visible=0
loop
  f += 1
  if f == 2
    cursor layer="ptr.0" hot_x=3 hot_y=900
  end
  if f == 4
    cursor shape=11
  end
  if f == 6
    cursor layer="missing.0"
  end
  if f == 8
    cursor layer="ptr.0"
    cursor layer="ptr.0"
    cursor layer="other.0"
  end
  wait frames=1
end
)");
  ASSERT_TRUE(write_solid_png(game.path() / "ptr.png", 5, 4, kDot));
  GameRun run(game.path(), 10);
  auto& windows = dynamic_cast<platform::HeadlessWindowSystem&>(*run.platform->windows);
  struct Seen {
    int shape;
    std::optional<platform::CursorImage> image;
  };
  std::vector<Seen> seen;  // after each frame's scripts
  auto present = run.engine->frame_stage(FrameStageId::present);
  run.engine->frame_stage(FrameStageId::present) = [&] {
    seen.push_back({windows.cursor_shape(), windows.cursor_image()});
    if (run.engine->frame_counter == 7) windows.refuse_cursor_images(true);
    return present();
  };
  ASSERT_EQ(run.run(), 0) << run.output();
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_FALSE(seen[0].image);
  ASSERT_TRUE(seen[1].image);
  const platform::CursorImage& c = *seen[1].image;
  EXPECT_EQ(c.width, 5);
  EXPECT_EQ(c.height, 4);
  EXPECT_EQ(c.hot_x, 3);
  EXPECT_EQ(c.hot_y, 3);  // clamped to the last row
  ASSERT_EQ(c.bgra.size(), 5u * 4 * 4);
  EXPECT_EQ(c.bgra[0], kDot.b);
  EXPECT_EQ(c.bgra[1], kDot.g);
  EXPECT_EQ(c.bgra[2], kDot.r);
  EXPECT_EQ(c.bgra[3], 0xFF);
  EXPECT_FALSE(seen[3].image);  // the hand replaced it
  EXPECT_EQ(seen[3].shape, 11);
  EXPECT_FALSE(seen[5].image);  // a missing layer changes nothing
  EXPECT_EQ(seen[5].shape, 11);
  EXPECT_FALSE(seen[7].image);  // refused: the hand stays
  const std::string out = run.output();
  const std::string failure = "CURSOR CreateIconIndirect エラー";
  std::size_t told = 0;
  for (std::size_t at = out.find(failure); at != std::string::npos; at = out.find(failure, at + 1)) ++told;
  EXPECT_EQ(told, 2u) << out;  // once for ptr.0 (tried twice), once for other.0
}

// The answers a player gives to boxes and dialogs go into the record, so
// its replay, which has no player, takes the same choices.
TEST(Input, TheRecordHoldsThePlayersAnswers) {
  fixture::GameFolder game(R"(.var yes int
.var name text
.var asked int
.var f int
.label SYSTEM_START
loop
  f += 1
  if f == 3
    message_box text="Quit?" yes_no=1 result_var=yes
  end
  if f == 5
    message_box input=1 text="Name?" text_var=name result_var=asked
  end
  wait frames=1
end
)");
  const auto record = game.path() / "record.txt";
  GameRun run(game.path(), 8, {}, {}, [&](engine::EngineOptions& o) { o.record_input = record.string(); });
  // The player: No where the default is Yes, and a name with a blank at its end.
  dynamic_cast<platform::HeadlessMessageBoxes&>(*run.platform->message_boxes).script_answer(platform::answer::no);
  dynamic_cast<platform::HeadlessDialogs&>(*run.platform->dialogs).script_answer("Kivra ");
  ASSERT_EQ(run.run(), 0) << run.output();
  const auto v = run.variables();
  EXPECT_EQ(v.at(1000), "2");  // No
  EXPECT_EQ(v.at(1001), "\"Kivra \"");
  const std::string recorded = read_file(record);
  EXPECT_NE(recorded.find("3 answer 7\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("5 text_escaped Kivra\\s\n"), std::string::npos) << recorded;
  // The platform has its own boxes back once the engine is gone.
  run.engine.reset();
  EXPECT_NE(dynamic_cast<platform::HeadlessMessageBoxes*>(run.platform->message_boxes.get()), nullptr);

  GameRun again(game.path(), 8, {}, {}, [&](engine::EngineOptions& o) { o.input_script = record.string(); });
  ASSERT_EQ(again.run(), 0) << again.output();
  EXPECT_EQ(again.variables(), v);
}

TEST(Input, JoysticksCountOnceSwitchedOnAndAStickAtRestIsNoPress) {
  fixture::GameFolder game(R"(
.var seen int[6]
.var f int
.label SYSTEM_START
loop
  f += 1
  if f == 3
    input_switch joystick=1
  end
  if f == 5
    seen[0] = joy_right[0]
    seen[1] = joy_left[0]
    seen[2] = joy_up[0]
    seen[3] = joy_down[1]
    seen[4] = joy_button[3]
    seen[5] = joy_button[32 + 3]
  end
  wait frames=1
end
)");
  GameRun run(game.path(), 6, {}, {}, [](engine::EngineOptions& o) { o.settings.joystick_dead_zone_percent = 30; });
  // Joystick 0 pushed right with button 3 held; joystick 1 at rest (SDL's
  // centre -1) with a jitter inside the dead zone.
  dynamic_cast<platform::HeadlessWindowSystem&>(*run.platform->windows)
      .set_joysticks({{true, 32767, -1, 1u << 3}, {true, -1, 9000, 0}});
  ASSERT_EQ(run.run(), 0) << run.output();
  // Switched on in frame 3's walk: read from frame 4, so frame 5 holds for the second frame.
  EXPECT_EQ(run.variables()[1000], "2,-2,-2,-2,2,-2");
}

TEST(Input, WindowEventsFollowTheRecordsRules) {
  fixture::GameFolder game(R"(
.var minimised int
.var maximised int
.var count int
.var first text
.var second text
.label SYSTEM_START
window close_mode=1 maximise_allowed=0
loop
  if minimise_request != 0
    minimised = minimise_request
    minimise_request = 0
  end
  if maximise_request != 0
    maximised = maximise_request
  end
  if dropped_count != 0
    count = dropped_count
    first = dropped_file[0]
    second = dropped_file[1]
  end
  wait frames=1
end
)");
  std::filesystem::create_directories(game.path() / "in" / "folder");
  const std::string in = (game.path() / "in").string();
  const std::string script = write_file(game.path() / "events.txt",
                                        "3 minimise\n4 restore\n5 maximise\n6 drop " + in + "/a.txt\n6 drop " + in +
                                            "/folder\n8 close\n");
  GameRun run(game.path(), 12, {}, {}, [&](engine::EngineOptions& o) { o.input_script = script; });
  // The close question is answered No: the game runs on to its last frame.
  dynamic_cast<platform::HeadlessMessageBoxes&>(*run.platform->message_boxes).script_answer(platform::answer::no);
  std::vector<std::string> calls;
  auto present = run.engine->frame_stage(FrameStageId::present);
  run.engine->frame_stage(FrameStageId::present) = [&] {
    calls = dynamic_cast<platform::HeadlessWindow&>(*run.engine->main_window()).calls();
    return present();
  };
  ASSERT_EQ(run.run(), 0) << run.output();
  EXPECT_EQ(run.engine->frame_counter, 12u);
  EXPECT_NE(run.output().find("終了します。よろしいですか？"), std::string::npos) << run.output();
  auto v = run.variables();
  EXPECT_EQ(v[1000], "1");  // window 0 + 1
  EXPECT_EQ(v[1001], "0");  // maximising is not allowed: undone, not told
  EXPECT_NE(std::find(calls.begin(), calls.end(), "restore"), calls.end());
  EXPECT_EQ(v[1002], "2");
  std::string base = in;
  for (char& c : base)
    if (c == '/') c = '\\';
  auto quoted = [](std::string t) {
    std::string out = "\"";
    for (char c : t) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "\"";
  };
  EXPECT_EQ(v[1003], quoted(base + "\\a.txt"));
  EXPECT_EQ(v[1004], quoted(base + "\\folder\\"));  // a folder ends in "\"
}

// The input script answers the boxes and dialogs a headless run shows, so a
// replay takes the player's choices too; through the program as a player
// would run it.
TEST(Input, TheInputScriptAnswersBoxesAndDialogs) {
  fixture::GameFolder game(R"(.var yes int
.var name text
.var asked int
.label SYSTEM_START
message_box text="Quit?" yes_no=1 result_var=yes
message_box input=1 text="Name?" text_var=name result_var=asked
quit
)");
  const auto script = game.path() / "answers.txt";
  // No, where the box's default is Yes.
  std::ofstream(script) << "# the first box is answered No, the dialog gets a name\n1 answer 7\n1 text Kivra\n";
  const auto dump = game.path() / "vars.json";
  const ProgramResult r =
      run_shell(built("kivra") + " --headless --fake-clock --frames 5 --input-script " + shell_quote(script.string()) +
                " --dump-variables=" + shell_quote(dump.string()) + " " + shell_quote(game.path().string()));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::ifstream in(dump);
  const std::string vars((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(vars.find(R"("number":1000,"type":"integer","dimensions":[],"values":[2])"), std::string::npos)
      << vars;  // No
  EXPECT_NE(vars.find(R"("values":["Kivra"])"), std::string::npos) << vars;  // the name
  EXPECT_NE(r.output.find("[answer 7]"), std::string::npos) << r.output;
}

// The input script drives the notification icon of a headless run: the
// menu opened from it delivers the chosen item's id with all 32 bits as
// the last menu command, and a menu closed without a choice gives 0.
TEST(Input, TheInputScriptChoosesFromTheNotificationIconsMenu) {
  fixture::GameFolder game(R"(.var seen int[3]
.var count int
.label SYSTEM_START
set_menu path="tray/" caption="T" order=1
set_menu path="tray/open" caption="Open" order=1 value=0x700012345
set_menu path="tray/quit" caption="Quit" order=2 value=2
tray_icon action=1 tooltip="kivra tray" menu="tray/"
menu_command = -1
loop
  if menu_command != -1
    if count < 3
      seen[count] = menu_command
      count += 1
    end
    menu_command = -1
  end
  wait frames=1
end
)");
  const auto script = game.path() / "tray.txt";
  std::ofstream(script) << "3 tray_menu 74565\n5 tray_menu 0\n6 tray_click\n7 tray_menu 2\n";
  const auto dump = game.path() / "vars.json";
  const ProgramResult r =
      run_shell(built("kivra") + " --headless --fake-clock --frames 10 --input-script " + shell_quote(script.string()) +
                " --dump-variables=" + shell_quote(dump.string()) + " " + shell_quote(game.path().string()));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::ifstream in(dump);
  const std::string vars((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(vars.find(R"("number":1000,"type":"integer","dimensions":[3],"values":[74565,0,2])"), std::string::npos)
      << vars;
  EXPECT_NE(vars.find(R"("number":1001,"type":"integer","dimensions":[],"values":[3])"), std::string::npos) << vars;
}

}  // namespace
}  // namespace kivra::e2e
