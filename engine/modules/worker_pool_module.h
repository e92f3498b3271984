#pragma once
// The worker pool of one to four threads that runs the pixel jobs (the
// compositor, the scalers, `.kcg` decoding): started with the worker count
// start-up chose, stopped first at shutdown.
#include <memory>

#include "base/module.h"
#include "base/worker_pool.h"

namespace kivra::engine {

class Engine;

class WorkerPoolModule : public Module {
public:
  explicit WorkerPoolModule(Engine& engine) : engine_(engine) {}
  ~WorkerPoolModule() override;
  const char* name() const override { return "workers"; }
  void bind(ModuleBinder& binder) override;

  // Null before the pool starts.
  WorkerPool* pool() const { return pool_.get(); }

private:
  Engine& engine_;
  std::unique_ptr<WorkerPool> pool_;
};

}  // namespace kivra::engine
