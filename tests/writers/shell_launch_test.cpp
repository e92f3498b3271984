// What the open and run steps start: never a shell, never an option.
#include "graphics/files/shell_launch.h"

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
