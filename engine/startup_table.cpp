#include "engine/startup_table.h"

namespace kivra::engine {
namespace {

using S = StartupStepId;
constexpr const char* none = nullptr;

// clang-format off
constexpr StartupStepInfo kStartup[] = {
  {S::copy_command_line,          1, "copy the command line into the scripts' table", "shell", none},
  {S::read_user_settings,         2, "read the user settings (kvcfg.dat)",            "configuration", none},
  {S::read_save_location,         3, "read the save location (kvsfs.dat) and choose the save folder", "configuration", none},
  {S::select_pixel_routines,      4, "choose the pixel-routine tier",                 "graphics", none},
  {S::query_system,               5, "read the processor count, worker count and desktop", "shell", none},
  {S::check_system_version,       6, "refuse systems too old to run",                 "shell", none},
  {S::build_pack_name_table,      7, "build the pack-name permutation",               "resources", none},
  {S::derive_script_key,          7, "derive the script key",                         "scripts", none},
  {S::handle_settings_tool_and_info, 8, "run the settings tool or show the licence (/kvcfg, /info)", "shell", none},
  {S::load_libraries,             9, "load the compression and image libraries",      "shell",
                                      "zlib, libpng, libjpeg and snappy are linked into the program"},
  {S::open_packs,                10, "open the pack files",                           "resources", none},
  {S::check_compression_library, 11, "check that the snappy library is there",        "shell",
                                      "snappy is linked into the program, so it cannot be missing"},
  {S::take_folder_lock,          12, "take the game folder's lock",                   "shell", none},
  {S::link_compiler,             13, "run the compile command or take the packaged game folder", "shell", none},
  {S::build_lookup_tables,       14, "build the blend tables",                        "graphics", none},
  {S::test_data_folder,          15, "test whether the data folder is writable",      "shell", none},
  {S::check_program_resource,    16, "check the program's own resource",              "shell",
                                      "the program carries no resource here; appended game data is checked on entry"},
  {S::start_file_reader,         17, "start the file reader",                         "resources", none},
  {S::start_image_threads,       17, "start the image decoder thread and the preload worker", "images", none},
  {S::create_window_records,     18, "create the four window records",                "windows", none},
  {S::read_engine_configuration, 19, "read the engine configuration (kvbin/kvcfg.kbn)", "configuration", none},
  {S::turn_off_desktop_composition, 20, "turn desktop composition off",               "shell",
                                      "the desktop's compositor cannot be switched off by a program here"},
  {S::window_geometry,           21, "choose the displayed window size",              "shell", none},
  {S::allocate_screen_buffer,    22, "check the screen size and allocate the screen buffer", "shell", none},
  {S::create_main_window,        23, "create the main window",                        "shell", none},
  {S::sync_cursor,               24, "hide and show the cursor once",                 "shell", none},
  {S::raise_timer_resolution,    25, "reset the frame pacing",                        "shell", none},
  {S::apply_window_mode,         26, "apply the window mode and create the menu strip", "windows", none},
  {S::create_layer_tree,         26, "create the layer tree with the window layer set W0", "graphics", none},
  {S::create_task_tree,          26, "create the script machine with the task tree and the task SYSTEM", "scripts", none},
  {S::create_sound_tree,         26, "create the sound tree S0",                      "sound", none},
  {S::create_menu_tree,          26, "create the menu tree M0",                       "menus", none},
  {S::count_joysticks,           27, "count the joysticks",                           "windows", none},
  {S::record_start_time,         28, "record the start date and time",                "shell", none},
  {S::load_emote_player,         29, "load the E-mote player",                        "shell",
                                      "no E-mote player library exists here; E-mote stays unavailable"},
  {S::start_touch_input,         30, "start touch input",                             "windows", none},
  {S::load_webp_library,         31, "load the WebP library",                         "shell",
                                      "libwebp is linked into the program"},
  {S::write_environment_report,  32, "write the environment report",                  "shell",
                                      "the report belongs to development support, which this engine does not carry"},
  {S::start_script_system,       33, "load the compiled scripts and place SYSTEM at SYSTEM_START", "scripts", none},
  {S::start_worker_pool,         34, "start the worker pool",                         "workers", none},
  {S::start_compositor,          34, "start the compositor and presentation on the pool", "graphics", none},
  {S::start_sound_system,        35, "start the sound system",                        "sound", none},
  {S::start_frame_thread,        36, "start the frame thread (threaded frames)",      "frame thread", none},
  {S::apply_full_screen,         37, "apply the full-screen setting",                 "windows", none},
  {S::set_time_bases,            38, "set the script timers' time bases",             "scripts", none},
  {S::start_gpu_renderer,        39, "start the GPU renderer",                        "gpu", none},
};

constexpr ShutdownStepInfo kShutdown[] = {
  {ShutdownStepId::stop_sound_thread,       "stop the sound thread and close the sound device", "sound", none},
  {ShutdownStepId::stop_worker_pool,        "stop the worker pool",                "workers", none},
  {ShutdownStepId::stop_image_threads,      "stop the preload worker and the image decoder", "images", none},
  {ShutdownStepId::stop_file_reader,        "stop the file reader",                "resources", none},
  {ShutdownStepId::release_gpu_renderer,    "release the GPU renderer",            "gpu", none},
  {ShutdownStepId::close_movies,            "close the movie players",             "movies", none},
  {ShutdownStepId::destroy_menus,           "destroy the menus",                   "menus", none},
  {ShutdownStepId::restore_display_mode,    "restore the display mode",            "windows", none},
  {ShutdownStepId::release_text_and_caches, "release the fonts",                   "text", none},
  {ShutdownStepId::free_libraries,          "free the outside libraries",          "shell",
                                             "the libraries are linked into the program"},
};

constexpr FrameStageInfo kStages[] = {
  {FrameStageId::movie,         "advance a movie decoded into a layer", "movies"},
  {FrameStageId::input,         "update the input state",               "windows"},
  {FrameStageId::walk_tasks,    "walk the task tree",                   "scripts"},
  {FrameStageId::update_layers, "update the layer tree",                "graphics"},
  {FrameStageId::compose,       "compose the windows",                  "graphics"},
  {FrameStageId::emote,         "advance the E-mote objects",           "gpu"},
  {FrameStageId::menu_strip,    "show or hide the full-screen menu strip", "windows"},
  {FrameStageId::present,       "present the windows",                  "graphics"},
  {FrameStageId::popup_menu,    "track a requested pop-up menu",        "menus"},
};
// clang-format on

constexpr bool in_id_order() {
  for (std::size_t i = 0; i < std::size(kStartup); ++i)
    if (static_cast<std::size_t>(kStartup[i].id) != i) return false;
  for (std::size_t i = 0; i < std::size(kShutdown); ++i)
    if (static_cast<std::size_t>(kShutdown[i].id) != i) return false;
  for (std::size_t i = 0; i < std::size(kStages); ++i)
    if (static_cast<std::size_t>(kStages[i].id) != i) return false;
  return true;
}
static_assert(std::size(kStartup) == startup_step_count);
static_assert(std::size(kShutdown) == shutdown_step_count);
static_assert(std::size(kStages) == frame_stage_count);
static_assert(in_id_order(), "each table lists its ids in order");

}  // namespace

std::span<const StartupStepInfo> startup_table() { return kStartup; }
std::span<const ShutdownStepInfo> shutdown_table() { return kShutdown; }
std::span<const FrameStageInfo> frame_stage_table() { return kStages; }

const StartupStepInfo& startup_step_info(StartupStepId id) { return kStartup[static_cast<std::size_t>(id)]; }
const ShutdownStepInfo& shutdown_step_info(ShutdownStepId id) { return kShutdown[static_cast<std::size_t>(id)]; }
const FrameStageInfo& frame_stage_info(FrameStageId id) { return kStages[static_cast<std::size_t>(id)]; }

}  // namespace kivra::engine
