#pragma once
// A subsystem module: one object that owns its subsystem's state, is built
// with references to the modules it uses, and tells the engine shell which
// start-up steps, frame stages and shutdown steps it carries out and which
// script commands it installs. Steps and stages are named by the ids below,
// so a binding is checked by the compiler; the shell keeps their order and
// names (engine/startup_table.h).
//
//   class ClockModule final : public Module {
//    public:
//     const char* name() const override { return "clock"; }
//     void bind(ModuleBinder& b) override {
//       b.startup(StartupStepId::set_time_bases, [this] { return reset(); });
//     }
//   };
#include <cstdint>
#include <functional>

namespace kivra::platform {
struct Event;
}
namespace kivra::vm {
class Vm;
}

namespace kivra {

// The start-up sequence, in its order. Some steps of the sequence are
// carried out by several subsystems; each part has its own id here.
enum class StartupStepId : std::uint8_t {
  copy_command_line,
  read_user_settings,
  read_save_location,
  select_pixel_routines,
  query_system,
  check_system_version,
  build_pack_name_table,
  derive_script_key,
  handle_settings_tool_and_info,
  load_libraries,
  open_packs,
  check_compression_library,
  take_folder_lock,
  link_compiler,
  build_lookup_tables,
  test_data_folder,
  check_program_resource,
  start_file_reader,
  start_image_threads,
  create_window_records,
  read_engine_configuration,
  turn_off_desktop_composition,
  window_geometry,
  allocate_screen_buffer,
  create_main_window,
  sync_cursor,
  raise_timer_resolution,
  apply_window_mode,
  create_layer_tree,
  create_task_tree,
  create_sound_tree,
  create_menu_tree,
  count_joysticks,
  record_start_time,
  load_emote_player,
  start_touch_input,
  load_webp_library,
  write_environment_report,
  start_script_system,
  start_worker_pool,
  start_compositor,
  start_sound_system,
  start_frame_thread,
  apply_full_screen,
  set_time_bases,
  start_gpu_renderer,
  count_
};
inline constexpr std::size_t startup_step_count = static_cast<std::size_t>(StartupStepId::count_);

// The shutdown steps after the started threads have ended, in order.
enum class ShutdownStepId : std::uint8_t {
  stop_sound_thread,
  stop_worker_pool,
  stop_image_threads,
  stop_file_reader,
  release_gpu_renderer,
  close_movies,
  destroy_menus,
  restore_display_mode,
  release_text_and_caches,
  free_libraries,
  count_
};
inline constexpr std::size_t shutdown_step_count = static_cast<std::size_t>(ShutdownStepId::count_);

// The frame step's stages, in the order the frame step calls them.
enum class FrameStageId : std::uint8_t {
  movie,          // advance a movie decoded into a layer
  input,          // update the input state
  walk_tasks,     // one scheduler walk; may ask for another
  update_layers,  // animation and dirty state
  compose,        // compose the windows (skipped with the present stage)
  emote,          // advance E-mote objects
  menu_strip,     // show or hide the full-screen menu strip
  present,        // present the windows, clear the dirty state
  popup_menu,     // track a requested pop-up menu
  count_
};
inline constexpr std::size_t frame_stage_count = static_cast<std::size_t>(FrameStageId::count_);

// What a module hands the shell. A start-up step returns false to end
// start-up; a frame stage returns nonzero to stop the engine (for stages
// that cannot fail, 0).
class ModuleBinder {
public:
  virtual void startup(StartupStepId step, std::function<bool()> run) = 0;
  virtual void shutdown(ShutdownStepId step, std::function<void()> run) = 0;
  virtual void frame(FrameStageId stage, std::function<int()> run) = 0;
  // Every platform event of the main loop, after the shell's own handling.
  virtual void event(std::function<void(const platform::Event&)> handle) = 0;
  // Installs the module's script commands into the machine before the
  // scripts load (the command table is bound per instruction at load).
  virtual void commands(std::function<void(vm::Vm&)> install) = 0;

protected:
  ~ModuleBinder() = default;
};

class Module {
public:
  virtual ~Module() = default;
  virtual const char* name() const = 0;
  virtual void bind(ModuleBinder& binder) = 0;
};

}  // namespace kivra
