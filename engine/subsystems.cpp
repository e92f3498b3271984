/*
 * Creates the GameRuntime, hands its ownership to the engine and registers the callbacks that call
 * into it. The work inside the callbacks happens later, when the engine runs its start-up steps,
 * its frame stages and its shutdown steps. The callbacks that use the runtime share one raw
 * pointer to it, so they must not run once engine.subsystems has released it.
 */
#include "engine/subsystems.h"

#include "engine/engine.h"
#include "engine/game_runtime.h"
#include "graphics/compositor/blend_tables.h"

namespace kivra::engine {

void install_subsystems(Engine& engine) {
  auto owned = std::make_unique<GameRuntime>(engine);
  // The pointer is taken before the move, which leaves owned empty.
  GameRuntime* rt = owned.get();
  engine.subsystems = std::move(owned);

  engine.replace_startup_step("read user settings", [rt](Engine&) { return rt->read_user_settings(); });
  engine.replace_startup_step("read save location", [rt](Engine&) { return rt->read_save_location(); });
  engine.replace_startup_step("read engine configuration", [rt](Engine&) { return rt->read_engine_configuration(); });
  engine.replace_startup_step("select pixel routines", [rt](Engine&) {
    // Every tier gives the same bytes; the fastest this processor has.
    rt->tier = graphics::best_row_tier(true, true);
    rt->routines = &graphics::row_routines(rt->tier);
    return true;
  });
  engine.replace_startup_step("open packs", [rt](Engine&) { return rt->open_packs(); });
  // The result is dropped: the call is made here so that the tables are built during start-up and
  // not at a later first use.
  engine.replace_startup_step("build lookup tables", [](Engine&) {
    (void)graphics::blend_tables();  // built once, read-only afterwards
    return true;
  });
  engine.replace_startup_step("start file threads", [rt](Engine&) { return rt->start_file_threads(); });
  engine.replace_startup_step("create object trees", [rt](Engine&) { return rt->create_object_trees(); });
  engine.replace_startup_step("start script system", [rt](Engine&) { return rt->start_script_system(); });
  engine.replace_startup_step("start worker pool", [rt](Engine&) { return rt->start_worker_pool(); });
  engine.replace_startup_step("set time bases", [rt](Engine& e) {
    // One clock reading fills both sets, so the engine's and the machine's time bases start equal.
    // The step dereferences rt->vm, so the machine must already exist when it runs.
    const std::uint32_t now = e.platform().clock->now_ms();
    e.time_bases.fill(now);
    rt->vm->time_bases.fill(now);
    return true;
  });

  FrameStages& stages = engine.frame_stages();
  stages.walk_tasks = [rt](Engine&) { return rt->walk_tasks(); };
  stages.compose = [rt](Engine&) { return rt->compose(); };
  stages.present = [rt](Engine&) { return rt->present(); };

  engine.replace_shutdown_step("stop worker pool", [rt](Engine&) { rt->stop_worker_pool(); });
  engine.replace_shutdown_step("stop file threads", [rt](Engine&) { rt->stop_file_threads(); });
}

}  // namespace kivra::engine
