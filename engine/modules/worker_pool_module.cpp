#include "engine/modules/worker_pool_module.h"

#include "engine/engine.h"

namespace kivra::engine {

WorkerPoolModule::~WorkerPoolModule() {
  if (pool_) pool_->stop();
}

void WorkerPoolModule::bind(ModuleBinder& b) {
  // Every worker waits for a job (one flag for all of them).
  engine_.add_waiting_flag([this] { return !pool_ || pool_->idle_workers() == pool_->size(); });
  b.startup(StartupStepId::start_worker_pool, [this] {
    pool_ = std::make_unique<WorkerPool>(engine_.system().worker_thread_count);
    return true;
  });
  b.shutdown(ShutdownStepId::stop_worker_pool, [this] {
    if (pool_) pool_->stop();
  });
}

}  // namespace kivra::engine
