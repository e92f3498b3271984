// Runs the built program the way a player or a script does.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "temp_folder.h"
#include "tools/fixture/game_folder.h"

namespace kivra::engine {
namespace {

// What one run of the program left behind. An exit_code of -1 stands for a run with no exit status
// of its own: the pipe could not be opened, or the shell did not end normally.
struct Result {
  int exit_code;
  std::string output;  // stdout and stderr together
};

// Makes one shell word of a path, so spaces and other special characters stay literal. A single
// quote cannot be escaped inside single quotes, so each one closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the binary through the shell and waits for it to end. The shell parses args as given, so
// callers must quote paths themselves. Folding stderr into stdout lets a test search for a message
// without knowing which stream carried it.
Result run_kivra(const std::string& args) {
  std::string cmd = quote(std::string(KIVRA_BINARY_DIR) + "/kivra") + " " + args + " 2>&1";
  Result r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  // The loop has read to end of file first: closing the pipe while the program still writes could
  // end it with a broken pipe and change the exit code under test.
  int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A game that only waits, frame after frame.
constexpr const char* idle_game = R"(
.label SYSTEM_START
loop
  wait frames=1
end
)";

// Each test gets its own lock folder through lock_option, so the runs do not depend on a lock
// folder outside the test. The game folder starts empty and takes the screenshots.
struct CliTest : ::testing::Test {
  test::TempFolder game, locks;
  std::string lock_option() { return "--set lock_folder=" + quote(locks.path().string()); }
};

// The idle game loops for ever, so the frame limit is what ends this run.
TEST_F(CliTest, RunsAGameFolderHeadlessForAFixedNumberOfFrames) {
  fixture::GameFolder compiled(idle_game);
  auto shot = game.path() / "shot.png";
  Result r = run_kivra("--headless --fake-clock --frames 120 --screenshot " + quote(shot.string()) + " " +
                       lock_option() + " " + quote(compiled.path().string()));
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::ifstream png(shot, std::ios::binary);
  // Filled with zeros beforehand, so a missing or short file fails the comparison with the
  // eight-byte PNG signature.
  std::string magic(8, '\0');
  png.read(magic.data(), 8);
  EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n");
}

TEST_F(CliTest, AScreenshotThatCannotBeWrittenIsNamedAndFailsTheRun) {
  fixture::GameFolder compiled(idle_game);
  // The folder "absent" is never created, so the file cannot be opened.
  auto shot = game.path() / "absent" / "shot.png";
  Result r = run_kivra("--headless --fake-clock --frames 5 --screenshot " + quote(shot.string()) + " " +
                       lock_option() + " " + quote(compiled.path().string()));
  EXPECT_NE(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("kivra: could not write the screenshot " + shot.string()), std::string::npos) << r.output;
}

TEST_F(CliTest, MissingEmptyOrDatalessFoldersGiveAMessageAndNonZeroExit) {
  struct Case {
    std::string folder;
    const char* message;
  };
  // Makes the lock folder non-empty but without a game. That separates the third case from the
  // second, whose folder must stay empty.
  std::ofstream(locks.path() / "note.txt") << "not a game";
  const Case cases[] = {
      {(game.path() / "missing").string(), "does not exist"},
      {game.path().string(), "is empty"},
      {locks.path().string(), "holds no game"},
  };
  for (const auto& c : cases) {
    Result r = run_kivra("--headless --frames 5 " + lock_option() + " " + quote(c.folder));
    EXPECT_NE(r.exit_code, 0) << c.folder;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

TEST_F(CliTest, HelpVersionAndBadOptions) {
  Result help = run_kivra("--help");
  EXPECT_EQ(help.exit_code, 0);
  for (const char* opt : {"--headless", "--frames N", "--fake-clock", "--screenshot", "--dump-variables", "--set"})
    EXPECT_NE(help.output.find(opt), std::string::npos) << opt;
  // A result of 0 from rfind with position 0 means the output starts with the text.
  EXPECT_EQ(run_kivra("--version").output.rfind("kivra ", 0), 0u);
  Result bad = run_kivra("--frames soon");
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.output.find("--frames"), std::string::npos);
  // Gives the folder an entry, so it is not the empty folder that the test above expects to be
  // refused.
  std::filesystem::create_directories(game.path() / "kvbin");
  Result badset = run_kivra("--headless --set nosuch=1 " + quote(game.path().string()));
  EXPECT_EQ(badset.exit_code, 2);
  EXPECT_NE(badset.output.find("unknown setting"), std::string::npos);
}

TEST_F(CliTest, InfoAsTheFirstGameArgumentShowsTheNoticesAndEnds) {
  fixture::GameFolder compiled(".label SYSTEM_START\nwait frames=1\n");
  // No frame limit is given, so run_kivra returns only if the program ends by itself.
  Result r = run_kivra("--headless " + lock_option() + " " + quote(compiled.path().string()) + " /INFO");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("License Information"), std::string::npos);
  EXPECT_NE(r.output.find("zlib"), std::string::npos);
}

}  // namespace
}  // namespace kivra::engine
