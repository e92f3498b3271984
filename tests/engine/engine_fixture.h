/*
 * Lets a test start an engine in a temporary folder and inspect what it did afterwards. The
 * constructor wires platform, recorder and options together, and the accessors reach the headless
 * parts behind the platform's interfaces. Several runs over one GameFolder act as several
 * processes started in the same place, since they share its game and lock folders.
 */
#pragma once
// An Engine on the headless platform with a fake clock, a recording process
// and its own lock folder, over a temporary game folder holding kvbin/.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "platform/headless/headless_message_box.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/recording_process.h"
#include "platform/platform.h"
#include "temp_folder.h"

namespace kivra::engine::test {

struct EngineRun {
  EngineRun(const std::filesystem::path& game, const std::string& locks, const std::string& program_name = "kivra",
            EngineSettings settings = {}, std::vector<std::string> game_args = {}) {
    platform::PlatformOptions po;
    po.backend = platform::Backend::headless;
    po.fake_clock = true;
    po.fake_clock_start = 5000;
    po.lock_folder = locks;
    po.headless_output = &out;
    platform = platform::make_headless_platform(po);
    auto p = std::make_unique<platform::RecordingProcess>();
    p->set_program_path((game / program_name).string());
    // The raw pointer is taken before ownership moves to the platform, so tests can still read the
    // recorded calls.
    process = p.get();
    platform->process = std::move(p);
    EngineOptions o;
    o.game_folder = game;
    o.argv = {(game / program_name).string(), "--headless"};
    o.game_args = std::move(game_args);
    o.settings = std::move(settings);
    o.diagnostics = &out;
    engine = std::make_unique<Engine>(*platform, std::move(o));
  }
  // These casts are unchecked: they rely on the headless backend and fake clock chosen in the
  // constructor.
  platform::FakeClock& clock() { return static_cast<platform::FakeClock&>(*platform->clock); }
  platform::HeadlessMessageBoxes& boxes() { return static_cast<platform::HeadlessMessageBoxes&>(*platform->message_boxes); }
  platform::HeadlessWindowSystem& windows() { return static_cast<platform::HeadlessWindowSystem&>(*platform->windows); }
  platform::HeadlessWindow* window() { return windows().first_window(); }
  std::string output() const { return out.str(); }

  // Members are destroyed in reverse order: the engine goes before the platform it was built on,
  // and both go before the stream they were given a pointer to.
  std::ostringstream out;
  std::unique_ptr<platform::Platform> platform;
  platform::RecordingProcess* process = nullptr;
  std::unique_ptr<Engine> engine;
};

struct GameFolder {
  // An engine without a compile command needs kvbin to get through start-up.
  GameFolder() { std::filesystem::create_directories(game.path() / "kvbin"); }
  TempFolder game;
  TempFolder locks;
  std::filesystem::path path() const { return game.path(); }
  std::string lock_folder() const { return locks.path().string(); }
};

}  // namespace kivra::engine::test
