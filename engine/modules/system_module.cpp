#include "engine/modules/system_module.h"

#include <filesystem>

#include "engine/engine.h"
#include "engine/modules/configuration_module.h"
#include "engine/modules/resources_module.h"
#include "engine/modules/scripts_module.h"
#include "base/cp932.h"
#include "platform/host_files.h"
#include "platform/system_queries.h"
#include "vm/system/engine_system_variables.h"

namespace kivra::engine {
namespace {

system::RegistryLayer read_layer(const std::filesystem::path& path) {
  auto bytes = platform::read_host_file(path.string());
  if (!bytes) return {};
  return system::parse_registry(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace

void SystemUtilityModule::bind(ModuleBinder& b) {
  b.commands([this](vm::Vm& vm) { install_commands(vm); });
}

std::string SystemUtilityModule::overlay_path() const {
  const std::string data_home = engine_.platform().process->special_folders().data_home;
  return (std::filesystem::path(data_home) / "kivra" / engine_.settings().save_maker / engine_.settings().save_game /
          kRegistryFileName)
      .string();
}

void SystemUtilityModule::open_registry() {
  const std::filesystem::path seed = engine_.options().game_folder / kRegistryFileName;
  const std::string overlay = overlay_path();
  registry_ = std::make_unique<system::RegistryStore>(
      read_layer(seed), read_layer(overlay), [overlay](const std::string& text) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(overlay).parent_path(), ec);
        return platform::write_file_atomic(
            overlay, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
      });
}

void SystemUtilityModule::install_commands(vm::Vm& vm) {
  folders_ = std::make_unique<platform::ConfinedFolders>(engine_.options().game_folder.string(),
                                                         resources_.game_files().listings());
  const std::string& save = configuration_.configuration().save.path;
  if (!save.empty()) folders_->allow(save);
  open_registry();
  context_ = std::make_unique<system::SystemUtilityContext>(*folders_, *registry_);
  system::SystemUtilityContext& ctx = *context_;
  ctx.process = engine_.platform().process.get();
  ctx.user_value = static_cast<std::uint8_t>(configuration_.user().user_value);
  ctx.show_message = [this](std::string_view text) {
    engine_.show_message("", "%s", std::vector<ReportArg>{std::string(text)});
  };
  ctx.log = [this](std::string_view line) { engine_.diagnostics() << "kivra: system utility: " << line << "\n"; };
  ctx.load_game_file = [this](std::string_view name) { return resources_.read_game_file(name); };
  ctx.game_file_exists = [this](std::string_view name, int kind_class) {
    if (!resources_.started()) return false;
    LoadRecord record;
    std::string found;
    return resources_.loader().resolve_with_fallback(record, found, name, kind_class) == 0;
  };
  ctx.list_pack_names = [this](std::string_view prefix, std::vector<std::string>& names) {
    if (const PackTable* packs = resources_.packs()) packs->list_names(prefix, names);
    return true;
  };
  ctx.replace_file_names = [this](std::vector<std::string> names) {
    vm::system::EngineSystemVariables* sv = scripts_.system_variables();
    if (!sv) return;
    sv->info().dropped_file_count = static_cast<std::uint32_t>(names.size());
    sv->info().dropped_files = std::move(names);
  };
  ctx.remove_debug_log = [this] { engine_.debug_log().remove(kDebugLogName); };
  ctx.append_debug_log = [this](std::string_view text) {
    const ReportArg arg{std::string(text)};
    engine_.debug_log().append(kDebugLogName, true, "%s", std::span(&arg, 1));
  };
  ctx.save_user_value = [this](int value) {
    return configuration_.store_user_value(value) == config::StoreResult::stored;
  };
  ctx.packaged = [this] { return engine_.source().packaged_mode; };
  ctx.free_bytes = [](const std::string& host) { return platform::free_bytes_for_user(host); };
  ctx.is_administrator = [] { return platform::running_as_administrator(); };
  // The frame step goes on composing during a window movie while scripts
  // ask for it; GPU drawing presents through its screen filter.
  ctx.switches_changed = [this](const system::SystemSwitches& s) {
    engine_.draw_during_movie = s.draw_during_movie;
    engine_.direct3d_presentation = s.direct3d_presentation;
  };
  ctx.set_main_window_visible = [this](bool visible) {
    if (platform::Window* w = engine_.main_window()) visible ? w->show() : w->hide();
  };
  if (platform::Dialogs* dialogs = engine_.platform().dialogs.get(); dialogs && dialogs->available()) {
    ctx.dialog = [this, dialogs](const system::DialogRequest& r) -> std::optional<std::string> {
      std::optional<std::string> answer;
      if (r.kind == system::DialogRequest::Kind::edit_text) {
        platform::TextInputRequest in;
        in.caption = cp932::to_utf8_lossy(r.title);
        in.initial = cp932::to_utf8_lossy(r.initial);
        answer = dialogs->input_text(in);
      } else {
        platform::FileChooserRequest c;
        c.kind = r.kind == system::DialogRequest::Kind::folder ? platform::FileChooserRequest::Kind::folder
                                                               : platform::FileChooserRequest::Kind::save_file;
        c.title = cp932::to_utf8_lossy(r.title);
        c.initial = cp932::to_utf8_lossy(cp932::forward_slashes(r.initial));
        c.filter_name = r.filter;
        c.pattern = r.pattern;
        answer = dialogs->choose_file(c);
      }
      engine_.pacer().rebase();  // a modal dialog held the frames up
      if (!answer) return std::nullopt;
      return cp932::from_utf8_lossy(*answer);
    };
  }
  system::install_system_commands(vm, ctx);
}

}  // namespace kivra::engine
