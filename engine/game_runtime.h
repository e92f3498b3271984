#pragma once
// The subsystems one run of a game binds into the engine shell, as one
// object the Engine owns: the pack table and the loader every game file goes
// through, the script machine with its compiled tables, the layer, sound and
// menu trees, the worker pool, the CPU compositor and presentation, and
// the three configuration files. install_subsystems()
// creates it and wires its parts into the start-up steps, frame stages and
// shutdown steps; members are declared so that a part is destroyed before
// the parts it uses.
#include <memory>
#include <optional>

#include "base/worker_pool.h"
#include "engine/config/engine_configuration.h"
#include "engine/engine.h"
#include "graphics/compositor/compositor.h"
#include "graphics/commands/layer_context.h"
#include "graphics/compositor/row_routines.h"
#include "graphics/files/file_commands.h"
#include "graphics/files/shell_launch.h"
#include "graphics/frame_archive/frame_archives.h"
#include "graphics/imaging/image_decoder_thread.h"
#include "graphics/layers/layer_tree.h"
#include "graphics/present/presentation.h"
#include "graphics/present/presenter.h"
#include "platform/host_files.h"
#include "resources/file_access.h"
#include "resources/image_cache.h"
#include "resources/image_loading.h"
#include "platform/confined_folders.h"
#include "resources/loader.h"
#include "resources/notices.h"
#include "resources/pack_table.h"
#include "vm/compiled/script_system.h"
#include "vm/core/program.h"
#include "vm/core/vm.h"
#include "vm/system/install.h"
#include "vm/trees/tree_ops.h"

namespace kivra::engine {

// Plain message boxes and trace lines of the resource code, through the
// engine's own outlets.
class EngineNotices final : public Notices {
public:
  explicit EngineNotices(Engine& engine) : engine_(engine) {}
  void message(std::string_view text) override;
  void trace(std::string_view text) override;

private:
  Engine& engine_;
};

struct GameRuntime final : SubsystemState {
  explicit GameRuntime(Engine& engine);
  ~GameRuntime() override;

  // Start-up pieces, each one step of the sequence.
  bool read_user_settings();
  bool read_save_location();
  bool open_packs();
  bool read_engine_configuration();
  bool start_file_threads();
  bool create_object_trees();
  bool start_script_system();
  bool start_worker_pool();
  bool start_presentation();

  // The other subsystems' commands and system variables (script_commands.cpp).
  void install_script_commands();
  void install_file_commands();
  vm::system::SystemContext system_context() const;
  bool load_layer_image(graphics::LayerRecord& layer, std::string_view file);

  // Frame stages.
  int walk_tasks();
  int compose();
  int present();

  // Shutdown pieces.
  void stop_worker_pool();
  void stop_file_threads();

  // Stores the user value (0-3) into kvcfg.dat, keeping the previous file
  // whole when that fails; shows the file's message on failure.
  config::StoreResult store_user_value(int value);

  // Reads a game file (packs, then loose files, as the loader's order says);
  // nothing after a report.
  std::optional<std::vector<std::uint8_t>> read_game_file(std::string_view name);
  // The game folder's host files, made on first use: the configuration files,
  // the loader and the file steps share its folder listings.
  platform::HostFiles& game_files();

  Engine& engine;
  EngineNotices notices;
  config::EngineConfiguration configuration;
  std::unique_ptr<platform::HostFiles> program_folder;  // kvcfg.dat and kvsfs.dat
  std::unique_ptr<FileAccess> files;
  std::unique_ptr<PackTable> packs;
  std::unique_ptr<Loader> loader;
  const graphics::RowRoutines* routines = nullptr;
  graphics::RowTier tier = graphics::RowTier::scalar;
  trees::Forest forest;
  std::unique_ptr<graphics::LayerTree> layers;
  std::unique_ptr<compiled::ScriptSystemData> script_data;
  std::unique_ptr<vm::CompiledProgram> program;
  std::unique_ptr<vm::Vm> vm;
  std::unique_ptr<vm::system::EngineSystemVariables> system_variables;
  std::unique_ptr<vm::system::TextReaders> text_readers;
  std::unique_ptr<ImageCache> image_cache;
  std::unique_ptr<imaging::ImageDecoderThread> decoder;
  std::unique_ptr<frame_archive::FrameArchives> frame_archives;
  std::unique_ptr<graphics::LayerContext> layer_context;
  std::unique_ptr<Preloader> preloader;  // before the decoder it uses goes
  std::unique_ptr<platform::ConfinedFolders> folders;
  std::unique_ptr<files::ProcessLauncher> launcher;
  std::unique_ptr<files::FileCommandContext> file_context;
  std::unique_ptr<WorkerPool> pool;
  std::unique_ptr<graphics::Compositor> compositor;
  std::unique_ptr<graphics::Presenter> presenter;  // window 0's client picture
  std::unique_ptr<graphics::Presentation> presentation;
};

}  // namespace kivra::engine
