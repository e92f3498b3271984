// The script commands and system variables of the other subsystems, bound
// into the machine before the scripts load (the command table is bound per
// instruction at load): the library commands, the engine's system
// variables and the text file readers; the layer commands, with the frame
// archives scripts attach to layers and image files decoded on the decoder
// thread (and preloaded ahead by the preload thread); and the file command
// with its save, copy, delete and run steps kept inside the game and save
// folders.
#include "engine/game_runtime.h"

#include "base/cp932.h"

#include "graphics/commands/layer_commands.h"
#include "graphics/files/layer_images.h"
#include "graphics/frame_archive/frame_archives.h"
#include "graphics/commands/layer_images.h"
#include "graphics/imaging/decode_status_delivery.h"
#include "graphics/imaging/layer_image_load.h"
#include "graphics/imaging/pool_runner.h"
#include "vm/library/library_commands.h"
#include "vm/system/install.h"

namespace kivra::engine {

vm::system::SystemContext GameRuntime::system_context() const {
  vm::system::SystemContext c;
  c.command_line.assign(engine.command_line_table.begin(), engine.command_line_table.end());
  // Missing arguments are not entries of the table.
  while (c.command_line.size() > 1 && c.command_line.back().empty()) c.command_line.pop_back();
  c.game_folder = engine.options().game_folder.string();
  c.data_folder = engine.data_folder.string();
  c.save_folder = configuration.save.path;
  c.os_version_code = engine.os_version_code;
  c.debug_mode = engine.debug_mode();
  c.save_location_mode = static_cast<std::int32_t>(configuration.save.mode);
  c.user_preference = configuration.user.user_preference ? 1 : 0;
  c.data_folder_read_only = engine.data_folder_read_only;
  return c;
}

bool GameRuntime::load_layer_image(graphics::LayerRecord& layer, std::string_view file) {
  Reporter& reporter = engine.reporter();
  imaging::LayerImageLoad r = imaging::load_layer_image(*loader, *image_cache, *decoder, file);
  if (r.found == kNotAnImage) {
    reporter.error(graphics::layer_msg::not_an_image, true,
                   {vm->command_name(vm::Command::set_layer), std::string(file)});
    return false;
  }
  if (r.found > 0) return false;  // the loader reported
  imaging::StatusOutlets outlets;
  outlets.reporter = &reporter;
  outlets.message_box = [this](std::string_view text, bool default_caption) {
    // The system's own caption of a box that names none.
    const std::string caption = default_caption ? cp932::from_utf8_lossy("エラー") : std::string();
    engine.show_message(caption, "%s", std::vector<ReportArg>{std::string(text)});
  };
  outlets.log = [this](std::string_view text) { notices.trace(text); };
  // A failed decode leaves the placeholder in `picture`; its reason is in `status`.
  if (imaging::deliver_status(r.status, r.picture.warning, outlets)) return false;
  return graphics::install_picture(layer, r.picture.pixels, r.picture.width, r.picture.height,
                                   r.picture.has_alpha, reporter);
}

void GameRuntime::install_script_commands() {
  vm::install_library_commands(*vm);
  system_variables = vm::system::install_system_variables(*vm, &engine.platform(), system_context());
  auto& info = system_variables->info();
  info.desktop_width = engine.desktop.width;
  info.desktop_height = engine.desktop.height;
  info.desktop_bits_per_pixel = engine.desktop.bits_per_pixel;
  text_readers = vm::system::install_text_readers(*vm, [this](std::string_view name) { return read_game_file(name); });

  image_cache = std::make_unique<ImageCache>();
  // The decoders already give transparent pixels the filler, so the thread
  // adds no second pass; the two `.kcg` parts go to the pool once it runs.
  decoders::DecodeEnvironment environment;
  environment.webp_supported = true;
  environment.run_two_jobs = [this](const std::function<void()>& first, const std::function<void()>& second) {
    if (pool) {
      imaging::two_job_runner(*pool)(first, second);
    } else {
      first();
      second();
    }
  };
  decoder = std::make_unique<imaging::ImageDecoderThread>(imaging::library_decoders(std::move(environment)),
                                                          imaging::Normalise::by_decoder);
  layer_context = std::make_unique<graphics::LayerContext>(*layers);
  graphics::LayerContext& ctx = *layer_context;
  ctx.layer_path = [sys = system_variables.get()]() -> std::string_view { return sys->layer_path(); };
  ctx.loader = loader.get();
  ctx.image_cache = image_cache.get();
  ctx.load_image = [this](graphics::LayerRecord& layer, std::string_view file) { return load_layer_image(layer, file); };
  frame_archives = std::make_unique<frame_archive::FrameArchives>(engine.settings().frame_archive_mask);
  ctx.frame_archives = frame_archives.get();
  ctx.message_box = [this](std::string_view text) {
    engine.show_message("", "%s", std::vector<ReportArg>{std::string(text)});
  };
  graphics::install_layer_commands(*vm, ctx);

  preloader = std::make_unique<Preloader>(*loader, *image_cache, imaging::preload_decoder(*decoder));
  preloader->start();
  install_file_commands();
}

void GameRuntime::install_file_commands() {
  folders = std::make_unique<platform::ConfinedFolders>(engine.options().game_folder.string());
  if (!configuration.save.path.empty()) folders->allow(configuration.save.path);
  // While a started program runs, the window keeps answering; the wait
  // ends early when the player closes it.
  launcher = std::make_unique<files::ProcessLauncher>(*engine.platform().process, [this] {
    engine.pump_window_events();
    return !engine.quit_requested.load();
  });
  file_context = std::make_unique<files::FileCommandContext>(*folders);
  files::FileCommandContext& ctx = *file_context;
  ctx.find_layer = [this](std::string_view name, std::optional<std::int64_t> number) {
    return files::find_layer_image(*layers, system_variables->layer_path(), name, number);
  };
  ctx.show_message = [this](std::string_view text) {
    engine.show_message(engine.config().title, "%s", std::vector<ReportArg>{std::string(text)});
  };
  // The switch that lets the preload command queue requests.
  ctx.preload_enabled = [this] { return configuration.user.allow_sse2; };
  ctx.request_preload = [this](int category, std::string_view name) {
    return image_cache->request_preload(category, name);
  };
  ctx.launcher = launcher.get();
  ctx.log = [this](std::string_view text) { engine.diagnostics() << "kivra: file command: " << text << "\n"; };
  files::install_file_commands(*vm, ctx);
}

}  // namespace kivra::engine
