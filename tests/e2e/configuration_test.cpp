// The user settings beside the program: a game does not start without
// them, their worker switch limits the pool, and the user value is stored
// back into the file without losing it when the value is refused. The save
// location file and the game's identity place the save folder.
#include <gtest/gtest.h>

#include "engine/startup_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/config/settings_fields.h"
#include "tests/e2e/game_run.h"
#include "tools/fixture/game_folder.h"
#include "tools/kbn/config_writers.h"

namespace kivra::e2e {
namespace {

// Each test builds a fresh game folder around this script, changes a settings file or an engine
// option, and only then runs the engine, because the settings take effect during start-up. The
// checks afterwards read the engine, its runtime and the files on disk. The script loops for ever,
// one turn a frame, so a run that starts properly ends at its frame limit with exit code 0.
const char* const kCountingGame = ".var n int\n.label SYSTEM_START\nloop\n  n += 1\n  wait frames=1\nend\n";

TEST(UserSettings, AGameWithoutItsSettingsFileDoesNotStart) {
  fixture::GameFolder game(kCountingGame);
  game.remove("kvcfg.dat");
  GameRun run(game.path(), 5);
  EXPECT_EQ(run.run(), engine::kExitFatal);
  EXPECT_NE(run.output().find("kvcfg.dat"), std::string::npos) << run.output();
  EXPECT_EQ(run.engine->frame_counter, 0u);
  EXPECT_EQ(run.engine->failed_step(), engine::startup_step_info(StartupStepId::read_user_settings).name);
}

TEST(UserSettings, TheWorkerSwitchLimitsThePoolToOneThread) {
  for (const int code : {0, 1}) {
    fixture::GameFolder game(kCountingGame);
    auto fields = kbn::default_user_settings();
    fields[kbn::kUserWorkerThreads] = code;
    game.write("kvcfg.dat", kbn::write_settings_fields(fields));
    GameRun run(game.path(), 3);
    ASSERT_EQ(run.run(), 0) << run.output();
    if (code == 0) {
      EXPECT_EQ(run.engine->system().worker_thread_count, 1u);
    } else {
      EXPECT_EQ(run.engine->system().worker_thread_count,
                std::min<unsigned>(run.engine->system().worker_threads_max, std::max<unsigned>(1, run.engine->system().processor_count)));
    }
  }
}

TEST(UserSettings, TheUserValueIsStoredBackAndARefusedValueChangesNothing) {
  fixture::GameFolder game(kCountingGame);
  auto fields = kbn::default_user_settings();
  fields[kbn::kUserScriptValue] = 1;
  fields[kbn::kUserDrawingMode] = 3;
  game.write("kvcfg.dat", kbn::write_settings_fields(fields));
  GameRun run(game.path(), 2);
  ASSERT_EQ(run.run(), 0) << run.output();
  auto& rt = run.modules().configuration;
  EXPECT_EQ(rt.user().user_value, 1);

  struct Case {
    int value;
    config::StoreResult result;
    int stored;
  };
  for (const Case& c : {Case{2, config::StoreResult::stored, 2}, Case{7, config::StoreResult::refused_value, 2},
                        Case{-1, config::StoreResult::refused_value, 2}, Case{0, config::StoreResult::stored, 0}}) {
    EXPECT_EQ(rt.store_user_value(c.value), c.result) << c.value;
    const auto file = config::read_settings_fields(game.read("kvcfg.dat"));
    EXPECT_EQ(file[config::kUserValueIndex], c.stored) << c.value;
    EXPECT_EQ(file[config::kDrawingModeIndex], 3) << "the other fields stay";
    EXPECT_EQ(rt.user().user_value, c.stored) << c.value;
  }
}

TEST(SaveLocation, TheSaveFolderFollowsTheLocationFileAndTheGamesIdentity) {
  struct Case {
    const char* what;
    std::optional<int> mode;  // kvsfs.dat's mode; none: no file
    const char* maker;
    std::string expected;     // "GAME/" stands for the game folder
    bool problem;
  };
  const Case cases[] = {
      {"no location file", std::nullopt, "Studio", "GAME/save/", false},
      {"mode 0", 0, "Studio", "GAME/save/", false},
      {"mode 1: the data home", 1, "Studio", "/home/player/.local/share/Studio_SaveData/Tale/save/", false},
      {"mode 3: documents, My Games", 3, "Studio", "/home/player/Documents/My Games/Studio_SaveData/Tale/save/", false},
      {"a maker that climbs out", 1, "..", "GAME/save/", true},
  };
  for (const Case& c : cases) {
    fixture::GameFolder game(kCountingGame);
    if (c.mode) game.write("kvsfs.dat", kbn::write_save_location(*c.mode));
    GameRun run(game.path(), 2, {}, {}, [&](engine::EngineOptions& o) {
      o.settings.save_maker = c.maker;
      o.settings.save_game = "Tale";
    });
    ASSERT_EQ(run.run(), 0) << c.what << "\n" << run.output();
    std::string expected = c.expected;
    if (expected.rfind("GAME/", 0) == 0) expected = game.path().string() + expected.substr(4);
    const config::EngineConfiguration& conf = run.modules().configuration.configuration();
    EXPECT_EQ(conf.save.path, expected) << c.what;
    EXPECT_EQ(!conf.save.problem.empty(), c.problem) << c.what;
    // Scripts see the same folder.
    EXPECT_EQ(run.modules().scripts.system_context().save_folder, expected) << c.what;
  }
}

}  // namespace
}  // namespace kivra::e2e
