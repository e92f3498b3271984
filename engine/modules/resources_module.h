#pragma once
// Packs and the loader: the pack-name permutation, the pack files (or the
// pack appended to the program), and the file reader every game file goes
// through; the plain boxes and trace lines of the resource code go to the
// engine's outlets.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/module.h"
#include "platform/host_files.h"
#include "resources/file_access.h"
#include "resources/loader.h"
#include "resources/notices.h"
#include "resources/pack_settings.h"
#include "resources/pack_table.h"

namespace kivra::engine {

class Engine;

class EngineNotices final : public Notices {
public:
  explicit EngineNotices(Engine& engine) : engine_(engine) {}
  void message(std::string_view text) override;
  void trace(std::string_view text) override;

private:
  Engine& engine_;
};

class ResourcesModule : public Module {
public:
  explicit ResourcesModule(Engine& engine);
  ~ResourcesModule() override;
  const char* name() const override { return "resources"; }
  void bind(ModuleBinder& binder) override;

  // Valid once the file reader started.
  Loader& loader() { return *loader_; }
  bool started() const { return loader_ != nullptr; }
  EngineNotices& notices() { return notices_; }
  // The open packs (null before they are opened).
  const PackTable* packs() const { return packs_.get(); }
  // The game folder as host files: the configuration files, the loader and
  // the file command share its folder listings.
  platform::HostFiles& game_files();
  // Reads a game file (packs, then loose files, as the loader's order
  // says); nothing after a report.
  std::optional<std::vector<std::uint8_t>> read_game_file(std::string_view name);

private:
  bool open_packs();

  Engine& engine_;
  EngineNotices notices_;
  std::optional<PackSettings> pack_settings_;
  std::unique_ptr<platform::HostFiles> game_files_;
  std::unique_ptr<FileAccess> files_;
  std::unique_ptr<PackTable> packs_;
  std::unique_ptr<Loader> loader_;
};

}  // namespace kivra::engine
