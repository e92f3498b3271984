#pragma once
// The script harness with the engine's system variables installed over a
// recording process (fixed folders and memory figures) and a settable wall
// clock.
#include <memory>

#include "platform/headless/recording_process.h"
#include "platform/platform.h"
#include "tests/support/script_harness.h"
#include "vm/system/install.h"

namespace kivra::vm::testing {

struct SystemHarness : kivra::testing::ScriptHarness {
  platform::Platform platform;
  platform::RecordingProcess* process = nullptr;
  platform::LocalTime now{2026, 12, 21, 1, 9, 30, 15, 250};
  std::unique_ptr<system::EngineSystemVariables> sys;

  explicit SystemHarness(system::SystemContext context = {}) {
    auto p = std::make_unique<platform::RecordingProcess>();
    process = p.get();
    platform.process = std::move(p);
    if (!context.local_time) context.local_time = [this] { return now; };
    sys = system::install_system_variables(vm, &platform, std::move(context));
  }

  // Reads outside any task (no current frame).
  std::int64_t get(std::uint32_t number, std::uint32_t element = 0) {
    return sys->read_integer(vm, number, element);
  }
  std::string get_text(std::uint32_t number, std::uint32_t element = 0) {
    std::string out;
    sys->read_text(vm, number, element, out);
    return out;
  }
};

}  // namespace kivra::vm::testing
