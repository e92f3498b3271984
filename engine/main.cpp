// kivra: runs a game folder. See usage_text() for the options.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/command_line.h"
#include "engine/embedded_data.h"
#include "engine/engine.h"
#include "engine/game_folder.h"
#include "engine/modules/game_modules.h"
#include "platform/platform.h"
#include "platform/process.h"

using namespace kivra;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  const std::string program = args.empty() ? "kivra" : args[0];
  auto parsed = engine::parse_command_line(args);
  if (!parsed.error.empty()) {
    std::cerr << "kivra: " << parsed.error << "\nTry 'kivra --help'.\n";
    return engine::kExitUsage;
  }
  const engine::CommandLine& cl = parsed.line;
  if (cl.help) {
    std::cout << engine::usage_text("kivra");
    return engine::kExitOk;
  }
  if (cl.version) {
    std::cout << "kivra " << KIVRA_VERSION << "\n";
    return engine::kExitOk;
  }

  platform::PosixProcess self;
  const std::filesystem::path program_path = self.program_path();
  const bool has_game = engine::inspect_embedded_data(program_path).status != engine::EmbeddedStatus::absent;
  std::filesystem::path folder = cl.game_dir ? std::filesystem::path(*cl.game_dir) : program_path.parent_path();
  std::error_code ec;
  if (auto abs = std::filesystem::absolute(folder, ec); !ec) folder = abs.lexically_normal();
  if (std::string problem = engine::check_game_folder(folder, has_game && !cl.game_dir); !problem.empty()) {
    std::cerr << "kivra: " << problem << "\n";
    return engine::kExitUsage;
  }

  engine::EngineOptions options;
  options.game_folder = folder;
  options.argv = args;
  options.game_args = cl.game_args;
  options.max_frames = cl.frames;
  options.screenshot = cl.screenshot;
  options.window_screenshots = cl.window_screenshots;
  options.audio_out = cl.audio_out;
  options.dump_variables = cl.dump_variables;
  options.dump_variables_file = cl.dump_variables_file;
  options.verbose = cl.verbose;
  options.input_script = cl.input_script;
  options.record_input = cl.record_input;
  options.fullscreen = cl.fullscreen;
  options.window_size = cl.window_size;
  std::vector<std::string> problems;
  engine::load_settings_file(options.settings, folder / engine::kSettingsFileName, problems);
  for (const auto& p : problems) std::cerr << "kivra: warning: " << p << "\n";
  for (const auto& [key, value] : cl.settings) {
    std::string error;
    if (!engine::apply_setting(options.settings, key, value, error)) {
      std::cerr << "kivra: --set " << key << ": " << error << "\n";
      return engine::kExitUsage;
    }
  }

  platform::PlatformOptions po;
  po.backend = cl.headless ? platform::Backend::headless : platform::Backend::automatic;
  po.fake_clock = cl.fake_clock;
  po.lock_folder = options.settings.lock_folder;
  auto plat = platform::make_platform(po);
  engine::Engine engine(*plat, std::move(options));
  engine::install_game_modules(engine);
  return engine.run();
}
