#include "engine/modules/resources_module.h"

#include <filesystem>

#include "engine/engine.h"
#include "resources/pack_scan.h"

namespace kivra::engine {

void EngineNotices::message(std::string_view text) {
  // The text is data, never a format.
  engine_.show_message("", "%s", std::vector<ReportArg>{std::string(text)});
}

void EngineNotices::trace(std::string_view text) {
  if (engine_.debug_mode()) engine_.diagnostics() << "kivra: trace: " << text << "\n";
}

ResourcesModule::ResourcesModule(Engine& engine) : engine_(engine), notices_(engine) {}

ResourcesModule::~ResourcesModule() {
  if (loader_) loader_->quit();
}

void ResourcesModule::bind(ModuleBinder& b) {
  engine_.add_waiting_flag([this] { return !loader_ || loader_->reader_waiting(); });
  b.startup(StartupStepId::build_pack_name_table, [this] {
    const EngineSettings& s = engine_.settings();
    pack_settings_ = PackSettings::from(s.pack_name_mask, s.pack_name_swaps);
    return true;
  });
  b.startup(StartupStepId::open_packs, [this] { return open_packs(); });
  b.startup(StartupStepId::start_file_reader, [this] {
    LoaderSettings ls;
    ls.embedded_pack = engine_.source().embedded_data_mode;
    loader_ = std::make_unique<Loader>(*packs_, *files_, engine_.reporter(), notices_, ls);
    return true;
  });
  b.shutdown(ShutdownStepId::stop_file_reader, [this] {
    if (loader_) loader_->quit();
  });
}

platform::HostFiles& ResourcesModule::game_files() {
  if (!game_files_) game_files_ = std::make_unique<platform::HostFiles>(engine_.options().game_folder.string());
  return *game_files_;
}

bool ResourcesModule::open_packs() {
  files_ = std::make_unique<FolderFileAccess>(game_files());
  packs_ = std::make_unique<PackTable>(*pack_settings_, engine_.reporter(), notices_);
  int r;
  if (engine_.source().embedded_data_mode) {
    // A one-file game: the pack appended to the program, and nothing else.
    r = open_game_packs(*packs_, *files_, engine_.reporter(),
                        std::filesystem::path(engine_.platform().process->program_path()),
                        engine_.source().embedded.pack_offset);
  } else {
    r = open_game_packs(*packs_, *files_, engine_.reporter());
  }
  if (r < 0) return false;
  // The engine configuration inside a pack makes this a finished game.
  if (packs_->packaged()) engine_.source().packaged_mode = true;
  return true;
}

std::optional<std::vector<std::uint8_t>> ResourcesModule::read_game_file(std::string_view name) {
  if (!loader_) return std::nullopt;
  LoadRecord record;
  if (loader_->load(record, name, true, true) != 0) return std::nullopt;
  return std::move(record.data);
}

}  // namespace kivra::engine
