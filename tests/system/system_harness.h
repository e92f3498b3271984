#pragma once
// A machine with the system utility command, the file query and the
// registry reader installed over a temporary game folder; every service
// the context offers records what it was asked.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "system/system_commands.h"
#include "tests/engine/temp_folder.h"
#include "tests/support/script_harness.h"

namespace kivra::system::test {

namespace fs = std::filesystem;

struct SystemHarness : testing::ScriptHarness {
  engine::test::TempFolder tmp;
  fs::path game = tmp.path() / "game";
  platform::ConfinedFolders folders{game.string()};
  RegistryLayer seed;
  std::vector<std::string> overlay_saves;
  RegistryStore registry;
  SystemUtilityContext ctx{folders, registry};
  std::vector<std::string> messages, logs, appended, started_args, file_names;
  std::map<std::string, std::vector<std::uint8_t>> game_files;  // what the loader finds
  std::vector<int> stored_values;
  int removed_logs = 0;

  explicit SystemHarness(std::string_view seed_text = {})
      : registry(parse_registry(seed_text), {}, [this](const std::string& t) {
          overlay_saves.push_back(t);
          return true;
        }) {
    fs::create_directories(game);
    ctx.show_message = [this](std::string_view t) { messages.emplace_back(t); };
    ctx.log = [this](std::string_view t) { logs.emplace_back(t); };
    ctx.load_game_file = [this](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
      auto it = game_files.find(std::string(name));
      if (it == game_files.end()) return std::nullopt;
      return it->second;
    };
    ctx.game_file_exists = [this](std::string_view asked, int kind_class) {
      std::string name(asked);
      std::replace(name.begin(), name.end(), '/', '\\');
      if (game_files.count(std::string(name))) return true;
      return kind_class == 0 && game_files.count(std::string(name) + ".png") != 0;
    };
    ctx.list_pack_names = [this](std::string_view prefix, std::vector<std::string>& names) {
      if (prefix == "broken") return false;
      for (const auto& [n, b] : game_files)
        if (n.starts_with(prefix)) names.push_back(n);
      return true;
    };
    ctx.replace_file_names = [this](std::vector<std::string> n) { file_names = std::move(n); };
    ctx.remove_debug_log = [this] { ++removed_logs; };
    ctx.append_debug_log = [this](std::string_view t) { appended.emplace_back(t); };
    ctx.save_user_value = [this](int v) {
      stored_values.push_back(v);
      return v >= 0 && v <= 3;
    };
    ctx.packaged = [] { return true; };
    ctx.free_bytes = [](const std::string&) { return std::optional<std::uint64_t>(123456789012ull); };
    ctx.is_administrator = [] { return false; };
    install_system_commands(vm, ctx);
  }

  void write(const std::string& name, std::string_view bytes) {
    fs::create_directories((game / name).parent_path());
    std::ofstream(game / name, std::ios::binary) << bytes;
  }
  std::string read(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Runs a script body (the variables first) for one frame.
  void run(std::string_view source) {
    ASSERT_TRUE(start(std::string(source) + "\nquit\n")) << ::testing::PrintToString(numbers());
    frames(2);
  }
  // A reference to element e of a variable, as scripts pass one.
  std::int64_t ref(std::string_view name, std::int64_t e = 0) const {
    return (static_cast<std::int64_t>(number(name)) << 32) + e;
  }
};

}  // namespace kivra::system::test
