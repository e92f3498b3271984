/*
 * Adapts the worker pool to the decoder's two-job interface, running `first` for part 0 and
 * `second` otherwise.
 */
#include "graphics/imaging/pool_runner.h"

namespace kivra::imaging {

decoders::TwoJobRunner two_job_runner(WorkerPool& pool) {
  return [&pool](const std::function<void()>& first, const std::function<void()>& second) {
    pool.run(job_kcg_stored, 2, [&](unsigned part, unsigned) { (part == 0 ? first : second)(); });
  };
}

}  // namespace kivra::imaging
