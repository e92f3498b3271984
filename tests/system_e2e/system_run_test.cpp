// The system utility command in a whole engine run: scripts write and
// delete debuglog.txt, store the user value back into kvcfg.dat, and read
// the registry seed in the game folder.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/game_run.h"
#include "tools/fixture/game_folder.h"
#include "tools/kbn/config_writers.h"

namespace kivra::e2e {
namespace {

std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SystemUtilityRun, ScriptsWriteTheDebugLogAndDeleteIt) {
  fixture::GameFolder game(
      ".var n int\n.label SYSTEM_START\nsystem function=52 text1=\"first line\"\n"
      "system function=52 text1=\"second\"\nwait frames=1\nn = 1\nquit\n");
  GameRun run(game.path(), 3);
  ASSERT_EQ(run.run(), 0) << run.output();
  const std::string log = read_text(game.path() / "debuglog.txt");
  EXPECT_NE(log.find("first line"), std::string::npos) << log;
  EXPECT_NE(log.find("second"), std::string::npos) << log;

  fixture::GameFolder removing(".label SYSTEM_START\nsystem function=51\nquit\n");
  std::ofstream(removing.path() / "debuglog.txt") << "old";
  GameRun second(removing.path(), 2);
  ASSERT_EQ(second.run(), 0) << second.output();
  EXPECT_FALSE(std::filesystem::exists(removing.path() / "debuglog.txt"));
}

TEST(SystemUtilityRun, TheMovieDrawingSwitchReachesTheFrameStep) {
  const std::pair<const char*, bool> cases[] = {{"system function=27", true},
                                                {"system function=27\nsystem function=28", false}};
  for (const auto& [script, on] : cases) {
    SCOPED_TRACE(script);
    fixture::GameFolder game(std::string(".label SYSTEM_START\n") + script + "\nquit\n");
    GameRun run(game.path(), 2);
    ASSERT_EQ(run.run(), 0) << run.output();
    EXPECT_EQ(run.engine->draw_during_movie, on);
  }
}

TEST(SystemUtilityRun, TheUserValueIsStoredIntoKvcfgAndARefusedOneKeepsTheFile) {
  for (const int asked : {2, 7}) {
    SCOPED_TRACE(asked);
    fixture::GameFolder game(".label SYSTEM_START\nsystem function=57 number1=" + std::to_string(asked) + "\nquit\n");
    auto fields = kbn::default_user_settings();
    fields[kbn::kUserScriptValue] = 1;
    game.write("kvcfg.dat", kbn::write_settings_fields(fields));
    GameRun run(game.path(), 2);
    ASSERT_EQ(run.run(), 0) << run.output();
    const auto bytes = game.read("kvcfg.dat");
    ASSERT_GE(bytes.size(), 4u * 24);
    EXPECT_EQ(bytes[4 * kbn::kUserScriptValue], asked == 2 ? 2 : 1);
  }
}

TEST(SystemUtilityRun, TheRegistrySeedIsReadAndDeletionsGoToTheOverlay) {
  engine::test::TempFolder data;
  fixture::GameFolder game(
      ".var t text[2]\n.label SYSTEM_START\n"
      "registry_read key=\"HKEY_CURRENT_USER/Software/Maker/Game\" value=\"Path\" var=t[0]\n"
      "system function=33 text1=\"Software/Maker/Game\" text2=\"Path\"\n"
      "registry_read key=\"HKEY_CURRENT_USER/Software/Maker/Game\" value=\"Path\" var=t[1]\nquit\n");
  std::ofstream(game.path() / "registry.ini") << "[HKEY_CURRENT_USER\\Software\\Maker\\Game]\nPath=D:\\Game\n";
  GameRun run(game.path(), 2);
  run.process->folders.data_home = data.path().string();
  ASSERT_EQ(run.run(), 0) << run.output();
  const auto values = run.variables();
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.begin()->second, "\"D:\\\\Game\",\"\"");
  // The seed stays as the installer wrote it; the deletion (the value, then
  // the key it left empty) lives in the overlay.
  EXPECT_NE(read_text(game.path() / "registry.ini").find("Path=D:"), std::string::npos);
  const std::string overlay = run.modules().system.overlay_path();
  EXPECT_EQ(read_text(overlay), "[-HKEY_CURRENT_USER\\Software\\Maker\\Game]\n") << overlay;
}

}  // namespace
}  // namespace kivra::e2e
