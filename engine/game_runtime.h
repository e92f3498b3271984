#pragma once
// The subsystems one run of a game binds into the engine shell, as one
// object the Engine owns: the pack table and the loader every game file goes
// through, the script machine with its compiled tables, the layer, sound and
// menu trees, the worker pool and the CPU compositor. install_subsystems()
// creates it and wires its parts into the start-up steps, frame stages and
// shutdown steps; members are declared so that a part is destroyed before
// the parts it uses.
#include <memory>
#include <optional>

#include "base/worker_pool.h"
#include "engine/engine.h"
#include "graphics/compositor/compositor.h"
#include "graphics/compositor/row_routines.h"
#include "graphics/layers/layer_tree.h"
#include "resources/file_access.h"
#include "resources/loader.h"
#include "resources/notices.h"
#include "resources/pack_table.h"
#include "vm/compiled/script_system.h"
#include "vm/core/program.h"
#include "vm/core/vm.h"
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
  bool open_packs();
  bool start_file_threads();
  bool create_object_trees();
  bool start_script_system();
  bool start_worker_pool();

  // Frame stages.
  int walk_tasks();
  int compose();
  int present();

  // Shutdown pieces.
  void stop_worker_pool();
  void stop_file_threads();

  // Reads a game file (packs, then loose files, as the loader's order says);
  // nothing after a report.
  std::optional<std::vector<std::uint8_t>> read_game_file(std::string_view name);

  Engine& engine;
  EngineNotices notices;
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
  std::unique_ptr<WorkerPool> pool;
  std::unique_ptr<graphics::Compositor> compositor;
};

}  // namespace kivra::engine
