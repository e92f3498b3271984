// Compiled games run by the whole engine: the scripts' results, the
// commands that reach the engine shell (frame rate, end, restart), and
// reports that name the script position.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

std::string joined(const std::vector<std::int64_t>& values) {
  std::string s;
  for (std::size_t i = 0; i < values.size(); ++i) s += (i ? "," : "") + std::to_string(values[i]);
  return s;
}

TEST(ScriptRun, ScriptsComputeWhatTheTestComputes) {
  fixture::GameFolder game(R"(
.var fib int[12]
.var squares int
.var words text
.var frames int
.var doubled int
.var i int

.label SYSTEM_START
fib[0] = 0
fib[1] = 1
i = 2
while i < 12
  fib[i] = fib[i - 1] + fib[i - 2]
  i += 1
end
i = 1
loop 10
  squares += i * i
  i += 1
end
words = "n=" + str(squares)
call DOUBLE squares
doubled = result_int[1]
loop
  frames += 1
  wait frames=1
end

.label DOUBLE
return param_int[1] * 2
)");
  std::vector<std::int64_t> fib{0, 1};
  while (fib.size() < 12) fib.push_back(fib[fib.size() - 1] + fib[fib.size() - 2]);
  std::int64_t squares = 0;
  for (int i = 1; i <= 10; ++i) squares += i * i;

  const std::uint64_t frames = 45;
  GameRun run(game.path(), frames);
  ASSERT_EQ(run.run(), 0) << run.output();
  auto v = run.variables();
  EXPECT_EQ(v[1000], joined(fib));
  EXPECT_EQ(v[1001], std::to_string(squares));
  EXPECT_EQ(v[1002], "\"n=" + std::to_string(squares) + "\"");
  // One turn a frame: the counting task ran in every frame step.
  EXPECT_EQ(v[1003], std::to_string(frames));
  EXPECT_EQ(v[1004], std::to_string(2 * squares));
  EXPECT_EQ(run.engine->frame_counter, frames);
}

TEST(ScriptRun, FrameRateCommandPacesTheEngine) {
  fixture::GameFolder game(R"(
.label SYSTEM_START
frame_rate fps=30
loop
  wait frames=1
end
)");
  GameRun run(game.path(), 61);
  const std::uint32_t start = run.platform->clock->now_ms();
  ASSERT_EQ(run.run(), 0) << run.output();
  EXPECT_EQ(run.engine->pacer().frames_per_second, 30);
  // The fake clock moves only when the pacer sleeps. The command runs in the
  // first frame's walk, before that frame is paced, so all 61 frames wait a
  // 30-per-second period: 61 x 1000/30 ms, the fractions carried over.
  const std::uint32_t elapsed = run.platform->clock->now_ms() - start;
  EXPECT_EQ(elapsed, 61u * 1000u / 30u);
}

TEST(ScriptRun, EndCommandClosesTheEngineAndMayAskForARestart) {
  struct Case {
    const char* end_line;
    std::size_t restarts;
  };
  for (const Case& c : {Case{"quit", 0}, Case{"quit restart=1", 1}, Case{"quit restart=0", 0}}) {
    fixture::GameFolder game(std::string(".var n int\n.label SYSTEM_START\nn = 7\nwait frames=3\n") + c.end_line +
                             "\nn = 8\nwait frames=1\n");
    GameRun run(game.path(), 100);
    ASSERT_EQ(run.run(), 0) << c.end_line << "\n" << run.output();
    EXPECT_EQ(run.engine->frame_counter, 4u) << c.end_line;
    EXPECT_EQ(run.variables()[1000], "7") << c.end_line;  // nothing after the end command ran
    EXPECT_EQ(run.process->restarts.size(), c.restarts) << c.end_line;
  }
}

TEST(ScriptRun, AScriptErrorNamesItsNumberFileAndLineAndEndsTheRun) {
  fixture::GameFolder game(R"(.var n int
.label SYSTEM_START
n = 1
wait frames=2
call ("NOWHERE")
n = 2
)");
  GameRun run(game.path(), 100);
  EXPECT_EQ(run.run(), engine::kExitFatal);
  const std::string out = run.output();
  EXPECT_NE(out.find("error 108180 in main.kvs line 5"), std::string::npos) << out;
  EXPECT_NE(out.find("NOWHERE"), std::string::npos) << out;
  EXPECT_EQ(run.variables()[1000], "1");
  EXPECT_LT(run.engine->frame_counter, 100u);
}

TEST(ScriptRun, GameMessagesReplaceTheCatalogueTextsButNotTheEngineOnes) {
  // 108180 comes from the game's message file; 104060 is the engine's own.
  fixture::GameFolder game(R"(.message 108180 "no label called %s here"
.message 104060 "not the engine text"
.label SYSTEM_START
call ("ELSEWHERE")
)");
  GameRun run(game.path(), 10);
  EXPECT_EQ(run.run(), engine::kExitFatal);
  EXPECT_NE(run.output().find("no label called ELSEWHERE here"), std::string::npos) << run.output();
  EXPECT_NE(run.engine->messages().text(104060), "not the engine text");
}

}  // namespace
}  // namespace kivra::e2e
