#pragma once
// The runner the `.kcg` decoder takes for its two parts: part 1 on worker 0
// and part 2 on worker 1 of the pool (one after the other on a one-worker
// pool). The pool serialises posters, so the decoder thread may post while
// the frame step does.
#include "base/worker_pool.h"
#include "graphics/decoders/kcg_decoder.h"

namespace kivra::imaging {

decoders::TwoJobRunner two_job_runner(WorkerPool& pool);

}  // namespace kivra::imaging
