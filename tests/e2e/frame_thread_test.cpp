// Threaded frames: a game whose configuration asks for the frame thread
// plays, on the simulated clock, exactly as the same game without it: the
// same variables, picture, sound and event turns, scripted input included;
// a pause keeps the window answering from the frame thread; a close, a
// fatal report and the end of --frames all end the run.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/modules/windows_module.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/pictures.h"
#include "tests/e2e/program_run.h"
#include "tools/audio_fixtures/audio_fixtures.h"
#include "tools/fixture/game_folder.h"
#include "tools/kbn/config_writers.h"

namespace kivra::e2e {
namespace {

// Per frame f (1-11) the game notes a key counter, the mouse and a timer; a
// click moves the dot, a sound plays from the start, the first close
// request turns the close mode to "quit" so the second ends the run.
std::string frames_game(int frame_thread) {
  return R"(.config width=128 height=96 title="frames" sound=1 frame_thread=)" + std::to_string(frame_thread) + R"(
.var esc int[12]
.var mx int[12]
.var t int[12]
.var closes int[12]
.var f int
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name="dot" number=0 file="dot.png" order=2
sound path="se/" p1=1
sound path="se/a" p2="ramp" p3=1
loop
  f += 1
  if f < 12
    esc[f] = key_frames[27]
    mx[f] = mouse_x
    t[f] = timer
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
}

const char* const kScript = R"(2 key_down escape
3 mouse_move 40 30
4 mouse_down 1 40 30
5 key_up escape
5 mouse_up 1 40 30
7 close
12 close
)";

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FramesGame {
  explicit FramesGame(int frame_thread) : game(frames_game(frame_thread)) {
    EXPECT_TRUE(write_solid_png(game.path() / "bg.png", 128, 96, {0x20, 0x40, 0x60}));
    EXPECT_TRUE(write_solid_png(game.path() / "dot.png", 8, 6, {200, 100, 50}));
    game.write("ramp.wav", audio_fixtures::pcm_wav(audio_fixtures::ramp(30000, 2, 7), 2, 44100, 16));
    std::ofstream(game.path() / "input.txt", std::ios::binary) << kScript;
  }
  std::filesystem::path file(const char* name) const { return game.path() / name; }
  fixture::GameFolder game;
};

// What one in-process run left behind.
struct Outcome {
  int exit_code = -1;
  std::uint64_t frames = 0, turns = 0;
  std::map<int, std::string> variables;
  std::string picture, sound, output;
  bool threaded = false;
};

Outcome play(int frame_thread, std::optional<std::uint64_t> frames = 60, const char* input = "input.txt") {
  FramesGame g(frame_thread);
  GameRun run(g.game.path(), frames, g.file("shot.png").string(), {}, [&](engine::EngineOptions& o) {
    if (input) o.input_script = g.file(input).string();
    o.audio_out = g.file("sound.wav").string();
  });
  Outcome r;
  r.exit_code = run.run();
  r.frames = run.engine->frame_counter;
  r.turns = run.modules().windows.turn();
  r.variables = run.variables();
  r.picture = read_bytes(g.file("shot.png"));
  r.sound = read_bytes(g.file("sound.wav"));
  r.output = run.output();
  r.threaded = run.engine->frame_gate() != nullptr;
  return r;
}

TEST(ThreadedFrames, ARunMatchesTheUnthreadedRunOfTheSameGame) {
  const Outcome plain = play(0);
  const Outcome threaded = play(1);
  ASSERT_EQ(plain.exit_code, 0) << plain.output;
  ASSERT_EQ(threaded.exit_code, 0) << threaded.output;
  EXPECT_FALSE(plain.threaded);
  EXPECT_TRUE(threaded.threaded);
  // The second close, at turn 12, ended both after frame 11.
  EXPECT_EQ(plain.frames, 11u);
  EXPECT_EQ(threaded.frames, plain.frames);
  EXPECT_EQ(threaded.turns, plain.turns);
  EXPECT_EQ(threaded.variables, plain.variables);
  EXPECT_EQ(plain.variables.at(1000), "0,-1,1,2,3,-1,-2,-3,-4,-5,-6,-7");  // escape from turn 2 to 4
  EXPECT_EQ(plain.variables.at(1003), "0,0,0,0,0,0,0,1,0,0,0,0");        // the first close
  EXPECT_FALSE(plain.picture.empty());
  EXPECT_TRUE(threaded.picture == plain.picture) << "the screenshots differ";
  EXPECT_NE(plain.sound.find_first_not_of('\0', 44), std::string::npos);  // the sound was heard
  EXPECT_TRUE(threaded.sound == plain.sound) << "the recorded sound differs";
}

TEST(ThreadedFrames, TheFrameCountOfARunEndsTheFrameThread) {
  const Outcome plain = play(0, 5, nullptr);
  const Outcome threaded = play(1, 5, nullptr);
  ASSERT_EQ(threaded.exit_code, 0) << threaded.output;
  EXPECT_EQ(threaded.frames, 5u);
  EXPECT_EQ(threaded.turns, plain.turns);  // one turn before each frame and one at the end
  EXPECT_EQ(threaded.variables, plain.variables);
  EXPECT_TRUE(threaded.picture == plain.picture) << "the screenshots differ";
}

TEST(ThreadedFrames, APausedGameKeepsTheWindowAnsweringFromTheFrameThread) {
  // Focus goes at turn 4 and comes back three turns later: frame 4 waits
  // inside its walk on the frame thread while the main thread pumps.
  fixture::GameFolder game(R"(.config frame_thread=1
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
  std::ofstream(game.path() / "focus.txt", std::ios::binary) << "4 focus_lost\n7 focus_gained\n";
  GameRun run(game.path(), 8, {}, {}, [&](engine::EngineOptions& o) { o.input_script = (game.path() / "focus.txt").string(); });
  ASSERT_EQ(run.run(), 0) << run.output();
  ASSERT_NE(run.engine->frame_gate(), nullptr);
  EXPECT_EQ(run.variables()[1001], "8");
  // The same turns as unthreaded: one before each frame and at the end,
  // four while paused.
  EXPECT_EQ(run.modules().windows.turn(), 9u + 4u);
  std::vector<std::int64_t> t;
  std::stringstream in(run.variables()[1000]);
  for (std::string item; std::getline(in, item, ',');) t.push_back(std::stoll(item));
  ASSERT_EQ(t.size(), 12u);
  for (std::size_t f = 2; f <= 8; ++f) EXPECT_LE(t[f] - t[f - 1], 17) << f;  // the pause is not counted
}

TEST(ThreadedFrames, AFatalReportOnTheFrameThreadEndsTheRun) {
  for (int frame_thread : {0, 1}) {
    fixture::GameFolder game(".config frame_thread=" + std::to_string(frame_thread) + R"(
.label SYSTEM_START
wait frames=3
goto "NOWHERE"
)");
    GameRun run(game.path(), 60);
    EXPECT_EQ(run.run(), 1) << frame_thread << "\n" << run.output();
    EXPECT_EQ(run.engine->frame_counter, 4u) << frame_thread;
    EXPECT_EQ(run.engine->frame_thread_state.load(), frame_thread ? 9 : engine::kThreadNotStarted);
  }
}

TEST(ThreadedFrames, GpuDrawingRunsOnTheFrameThread) {
  // The GL context is made at start-up on the main thread and drawn with on
  // the frame thread: the picture is the unthreaded run's.
  std::string shots[2], outputs[2];
  for (int frame_thread : {0, 1}) {
    fixture::GameFolder game(".config width=128 height=96 frame_thread=" + std::to_string(frame_thread) + R"(
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name="dot" number=0 file="dot.png" order=2 x=10 y=5 as_texture=1
wait frames=1
set_layer name="dot" number=0 x=30 y=20
loop
  wait frames=1
end
)");
    ASSERT_TRUE(write_solid_png(game.path() / "bg.png", 128, 96, {0x20, 0x40, 0x60}));
    ASSERT_TRUE(write_solid_png(game.path() / "dot.png", 8, 6, {200, 100, 50}));
    auto fields = kbn::default_user_settings();
    fields[kbn::kUserDrawingMode] = 0;  // GPU drawing
    game.write("kvcfg.dat", kbn::write_settings_fields(fields));
    GameRun run(game.path(), 4, (game.path() / "shot.png").string());
    ASSERT_EQ(run.run(), 0) << run.output();
    outputs[frame_thread] = run.output();
    shots[frame_thread] = read_bytes(game.path() / "shot.png");
  }
  if (outputs[0].find("GPU drawing through") == std::string::npos)
    GTEST_SKIP() << "no GL context here:\n" << outputs[0];
  EXPECT_NE(outputs[1].find("GPU drawing through"), std::string::npos) << outputs[1];
  EXPECT_EQ(outputs[1].find("GPU drawing is off"), std::string::npos) << outputs[1];
  EXPECT_FALSE(shots[0].empty());
  EXPECT_TRUE(shots[1] == shots[0]) << "the screenshots differ";
}

TEST(ThreadedFrames, TheHeadlessProgramGivesTheSameOutputsThreadedAsNot) {
  std::string shown[2], sound[2], dump[2];
  for (int frame_thread : {0, 1}) {
    FramesGame g(frame_thread);
    const ProgramResult r = run_shell(built("kivra") + " --headless --fake-clock --frames 20 --input-script " +
                                      shell_quote(g.file("input.txt").string()) + " --screenshot " +
                                      shell_quote(g.file("shot.png").string()) + " --audio-out " +
                                      shell_quote(g.file("sound.wav").string()) + " --dump-variables=" +
                                      shell_quote(g.file("vars.json").string()) + " " + shell_quote(g.game.path().string()));
    ASSERT_EQ(r.exit_code, 0) << frame_thread << "\n" << r.output;
    shown[frame_thread] = read_bytes(g.file("shot.png"));
    sound[frame_thread] = read_bytes(g.file("sound.wav"));
    dump[frame_thread] = read_bytes(g.file("vars.json"));
    EXPECT_FALSE(shown[frame_thread].empty());
    EXPECT_NE(dump[frame_thread].find("\"values\""), std::string::npos) << dump[frame_thread];
  }
  EXPECT_TRUE(shown[1] == shown[0]) << "the screenshots differ";
  EXPECT_TRUE(sound[1] == sound[0]) << "the recorded sound differs";
  EXPECT_EQ(dump[1], dump[0]);
}

}  // namespace
}  // namespace kivra::e2e
