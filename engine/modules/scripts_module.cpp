#include "engine/modules/scripts_module.h"

#include "base/cp932.h"
#include "engine/engine.h"
#include "engine/modules/configuration_module.h"
#include "engine/modules/resources_module.h"
#include "vm/library/library_commands.h"

namespace kivra::engine {

ScriptsModule::~ScriptsModule() {
  // The reporter outlives this module: it must not ask a gone machine
  // where the script stands.
  engine_.reporter().set_position_source({});
}

void ScriptsModule::bind(ModuleBinder& b) {
  b.startup(StartupStepId::derive_script_key, [this] {
    key_ = compiled::ScriptKey::from_text(engine_.settings().script_key_text);
    return true;
  });
  b.startup(StartupStepId::create_task_tree, [this] { return create_task_tree(); });
  b.startup(StartupStepId::start_script_system, [this] { return start_script_system(); });
  b.startup(StartupStepId::set_time_bases, [this] {
    vm_->timers().time_bases.fill(engine_.platform().clock->now_ms());
    return true;
  });
  b.frame(FrameStageId::walk_tasks, [this] { return walk_tasks(); });
  b.commands([this](vm::Vm& vm) { install_commands(vm); });
}

vm::VmServices ScriptsModule::services() {
  vm::VmServices s;
  platform::Clock* clock = engine_.platform().clock.get();
  s.now_ms = [clock] { return clock->now_ms(); };
  s.sleep_ms = [clock](std::uint32_t ms) { clock->sleep_ms(ms); };
  s.quick_forms = engine_.settings().vm_quick_forms;
  // The library commands' notices: plain boxes with an empty caption (in
  // headless runs printed with the other boxes). The text is data, never a format.
  s.show_message = [this](std::string_view text) {
    engine_.show_message("", "%s", std::vector<ReportArg>{std::string(text)});
  };
  // Window 0 is active while it has the focus; before its first showing
  // (the first frame) nothing could have taken the focus from it.
  s.window_active = [this] {
    const platform::Window* w = engine_.main_window();
    return !w || !engine_.first_frame_done || w->focused();
  };
  // While paused the machine keeps the window answering; false once the
  // player closed it.
  s.pump_events = [this] {
    engine_.pump_window_events();
    return !engine_.quit_requested.load();
  };
  s.desktop_size = [this] { return std::pair<int, int>{engine_.system().desktop.width, engine_.system().desktop.height}; };
  s.confirm_debug_quit = [this] {
    platform::MessageBoxRequest r;
    r.caption = cp932::from_utf8_lossy("[デバッグ機能]");
    r.text = cp932::from_utf8_lossy("マウスによる画面四隅への移動を検出しました。\n\n強制的に終了します。よろしいですか？");
    r.buttons = platform::MessageButtons::yes_no;
    r.icon = platform::MessageIcon::information;
    return engine_.platform().message_boxes && engine_.platform().message_boxes->show(r) == platform::answer::yes;
  };
  // The pointer anywhere on the desktop, for the debug escape's corners.
  s.desktop_mouse = [this]() -> std::optional<std::pair<int, int>> {
    platform::WindowSystem* windows = engine_.platform().windows.get();
    const auto p = windows ? windows->desktop_mouse() : std::nullopt;
    if (!p) return std::nullopt;
    return std::pair<int, int>{(*p)[0], (*p)[1]};
  };
  return s;
}

bool ScriptsModule::create_task_tree() {
  const GameConfig& c = engine_.config();
  // The task root, its unnamed group and the task "SYSTEM" come with the machine.
  vm_ = std::make_unique<vm::Vm>(engine_.reporter(), services());
  vm_->set_screen_size(c.screen_width, c.screen_height);
  vm_->debug().enabled = engine_.debug_mode();
  vm_->frame().frames_per_second = engine_.pacer().frames_per_second;
  vm_->frame().frame_skip_allowed = engine_.pacer().frame_skip_allowed;
  return true;
}

bool ScriptsModule::start_script_system() {
  compiled::ScriptSystemData::Hooks hooks;
  hooks.messages_loaded = [this](const compiled::MessageFile& file) {
    std::vector<std::pair<int, std::string>> entries;
    entries.reserve(file.entries.size());
    for (const auto& m : file.entries) entries.emplace_back(static_cast<int>(m.number), m.text);
    engine_.messages().load(entries);
  };
  script_data_ = std::make_unique<compiled::ScriptSystemData>(
      [this](std::string_view name) { return resources_.read_game_file(name); }, *key_, std::move(hooks));
  engine_.reporter().set_position_source([machine = vm_.get()]() -> std::optional<ScriptPosition> {
    const vm::ScriptPosition p = machine->current_position();
    if (!p.valid) return std::nullopt;
    return ScriptPosition{p.file, static_cast<int>(p.line)};
  });
  if (!script_data_->start(vm_->reporter())) {
    engine_.request_close();
    return false;
  }
  engine_.install_module_commands(*vm_);
  program_ = std::make_unique<vm::CompiledProgram>(*script_data_);
  if (!vm_->start_script_system(*program_)) {
    engine_.request_close();
    return false;
  }
  engine_.variable_dumper = [machine = vm_.get()](Engine&, std::ostream& out) { machine->dump_variables(out); };
  return true;
}

vm::system::SystemContext ScriptsModule::system_context() const {
  vm::system::SystemContext c;
  c.command_line.assign(engine_.source().command_line_table.begin(), engine_.source().command_line_table.end());
  // Missing arguments are not entries of the table.
  while (c.command_line.size() > 1 && c.command_line.back().empty()) c.command_line.pop_back();
  const config::EngineConfiguration& conf = configuration_.configuration();
  c.game_folder = engine_.options().game_folder.string();
  c.data_folder = engine_.source().data_folder.string();
  c.save_folder = conf.save.path;
  c.os_version_code = engine_.system().os_version_code;
  c.debug_mode = engine_.debug_mode();
  c.save_location_mode = static_cast<std::int32_t>(conf.save.mode);
  c.user_preference = conf.user.user_preference ? 1 : 0;
  c.data_folder_read_only = engine_.source().data_folder_read_only;
  return c;
}

void ScriptsModule::install_commands(vm::Vm& vm) {
  vm::install_library_commands(vm);
  system_variables_ = vm::system::install_system_variables(vm, &engine_.platform(), system_context());
  auto& info = system_variables_->info();
  info.desktop_width = engine_.system().desktop.width;
  info.desktop_height = engine_.system().desktop.height;
  info.desktop_bits_per_pixel = engine_.system().desktop.bits_per_pixel;
  text_readers_ =
      vm::system::install_text_readers(vm, [this](std::string_view name) { return resources_.read_game_file(name); });
}

std::string_view ScriptsModule::layer_path() const {
  return system_variables_ ? system_variables_->layer_path() : std::string_view("W0");
}

int ScriptsModule::walk_tasks() {
  const bool quit = vm_->run_frame();
  // The frame-rate command changes the pacing from the next frame on.
  FramePacer& pacer = engine_.pacer();
  pacer.frame_skip_allowed = vm_->frame().frame_skip_allowed;
  if (vm_->requests().frame_rate_changed) {
    vm_->requests().frame_rate_changed = false;
    pacer.frames_per_second = vm_->frame().frames_per_second;
    pacer.reset();
  }
  if (vm_->requests().restart_engine) engine_.restart_requested.store(true);
  return quit ? 1 : 0;
}

}  // namespace kivra::engine
