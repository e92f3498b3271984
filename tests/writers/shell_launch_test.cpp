// What the open and run steps start: never a shell, never an option.
#include "files/shell_launch.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_pictures.h"

namespace kivra::files {
namespace {

namespace fs = std::filesystem;

TEST(ShellLaunch, ParametersSplitByFixedRules) {
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    V want;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"-a  b\tc", {"-a", "b", "c"}},
      {"\"two words\" x", {"two words", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"c:\\dir\\ x", {"c:\\dir\\", "x"}},
      {"$(rm) ;|&", {"$(rm)", ";|&"}},  // no shell reads them
      {"\"open", {"open"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_parameters(c.text), c.want) << c.text;
}

TEST(ShellLaunch, ProgramsRunDirectlyDocumentsAndUrlsGoToTheOpener) {
  writers::testing::TempFolder tmp;
  fs::path game = tmp.path / "game";
  fs::create_directories(game);
  std::ofstream(game / "tool.sh") << "#!/bin/sh\n";
  fs::permissions(game / "tool.sh", fs::perms::owner_all);
  std::ofstream(game / "-readme.txt") << "hello";
  platform::ConfinedFolders folders(game.string());

  auto program = plan_launch("tool.sh", "-v \"a b\"", folders);
  ASSERT_TRUE(program);
  EXPECT_EQ(*program, (LaunchPlan{(game / "tool.sh").string(), {"-v", "a b"}}));

  // The document's name starts with "-", its absolute path cannot.
  auto document = plan_launch("-readme.txt", "ignored", folders);
  ASSERT_TRUE(document);
  EXPECT_EQ(*document, (LaunchPlan{"xdg-open", {(game / "-readme.txt").string()}}));

  auto url = plan_launch("https:\\\\example.org\\a?b=c", "", folders, "opener");
  ASSERT_TRUE(url);
  EXPECT_EQ(*url, (LaunchPlan{"opener", {"https://example.org/a?b=c"}}));

  EXPECT_FALSE(plan_launch("", "", folders));
  EXPECT_FALSE(plan_launch("c:\\x.exe", "", folders));
}

}  // namespace
}  // namespace kivra::files

namespace kivra::files {
namespace {

TEST(ShellLaunch, TheProcessLauncherWaitsForTheProgramToEnd) {
  writers::testing::TempFolder tmp;
  fs::path tool = tmp.path / "tool";
  fs::path mark = tmp.path / "done";
  // Sleeps first, so a launcher that does not wait sees no mark yet.
  std::ofstream(tool) << "#!/bin/sh\nsleep 0.5\necho \"$1\" > \"$2\"\n";
  fs::permissions(tool, fs::perms::owner_all);
  platform::PosixProcess process;
  ProcessLauncher launcher(process);
  auto pid = launcher.start(LaunchPlan{tool.string(), {"a b", mark.string()}});
  ASSERT_TRUE(pid);
  launcher.wait(*pid);
  EXPECT_EQ(writers::testing::read_file(mark), std::vector<std::uint8_t>({'a', ' ', 'b', '\n'}));
  EXPECT_FALSE(launcher.start(LaunchPlan{(tmp.path / "none").string(), {}}));

  // With a pump: it runs while the program sleeps, and a quit ends the wait early.
  int pumps = 0;
  ProcessLauncher pumping(process, [&] { return ++pumps < 3; });
  fs::path early = tmp.path / "early";
  auto second = pumping.start(LaunchPlan{tool.string(), {"x", early.string()}});
  ASSERT_TRUE(second);
  pumping.wait(*second);
  EXPECT_EQ(pumps, 3);
  EXPECT_FALSE(fs::exists(early));
}

}  // namespace
}  // namespace kivra::files
