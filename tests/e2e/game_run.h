#pragma once
// One whole run of the engine with every subsystem bound, in-process, on the
// headless platform with a fake clock: the way `kivra --headless
// --fake-clock --frames N GAME_DIR` runs, but with the engine, its output
// and its variables at hand afterwards.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/modules/game_modules.h"
#include "platform/headless/recording_process.h"
#include "platform/platform.h"
#include "tests/e2e/dumped_variables.h"
#include "tests/engine/temp_folder.h"

namespace kivra::e2e {

struct GameRun {
  explicit GameRun(const std::filesystem::path& game, std::optional<std::uint64_t> frames = 60,
                   std::string screenshot = {}, std::vector<std::string> game_args = {},
                   const std::function<void(engine::EngineOptions&)>& edit = {}) {
    platform::PlatformOptions po;
    po.backend = platform::Backend::headless;
    po.fake_clock = true;
    po.fake_clock_start = 1000;
    po.lock_folder = locks.path().string();
    po.headless_output = &out;
    platform = platform::make_headless_platform(po);
    auto p = std::make_unique<platform::RecordingProcess>();
    p->set_program_path((game / "kivra").string());
    process = p.get();
    platform->process = std::move(p);
    engine::EngineOptions o;
    o.game_folder = game;
    o.argv = {(game / "kivra").string(), "--headless"};
    o.game_args = std::move(game_args);
    o.max_frames = frames;
    o.screenshot = std::move(screenshot);
    o.diagnostics = &out;
    o.settings.lock_folder = locks.path().string();
    if (edit) edit(o);
    engine = std::make_unique<engine::Engine>(*platform, std::move(o));
    modules_ = &engine::install_game_modules(*engine);
  }

  int run() { return engine->run(); }
  std::string output() const { return out.str(); }
  engine::GameModules& modules() { return *modules_; }

  // The values of each dumped script variable by number, as the dump
  // writes them ("10", "2,3,3,2", "\"text\"").
  std::map<int, std::string> variables() {
    std::ostringstream dump;
    if (engine->variable_dumper) engine->variable_dumper(*engine, dump);
    return dumped_variables(dump.str());
  }

  engine::test::TempFolder locks;
  std::ostringstream out;
  std::unique_ptr<platform::Platform> platform;
  platform::RecordingProcess* process = nullptr;
  std::unique_ptr<engine::Engine> engine;

private:
  engine::GameModules* modules_ = nullptr;
};

}  // namespace kivra::e2e
