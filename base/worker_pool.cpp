#include "base/worker_pool.h"

#include <algorithm>
#include <chrono>

namespace kivra {

// A new JobCode must be listed here too, or post() silently drops its jobs.
bool is_known_job_code(int code) {
  switch (code) {
    case job_scale_nearest: case job_scale_smooth: case job_scale_tables:
    case job_resize_supersample: case job_texture_copy:
    case job_blend_opaque: case job_blend_masked: case job_blend_alpha:
    case job_blend_masked_alpha:
    case job_kcg_stored: case job_kcg_zlib: case job_kcg_snappy: case job_kcg_webp:
    case job_band:
      return true;
    default:
      return false;
  }
}

unsigned worker_thread_count(unsigned max_workers, unsigned min_workers, unsigned processors) {
  // The maximum wins over the minimum: (8, 2, 16) gives 8 and (8, 2, 1) gives 2.
  const unsigned n = std::min(max_workers, std::max(min_workers, processors));
  return std::clamp(n, 1u, WorkerPool::max_workers);
}

namespace {

// How long a worker that finished a job watches for the next before it
// sleeps.
constexpr auto spin_before_sleep = std::chrono::microseconds(100);

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

WorkerPool::WorkerPool(unsigned workers)
    : count_(std::clamp(workers, 1u, max_workers)), workers_(new Worker[count_]) {
  // Threads start in the body, after all members are initialised, because work_loop uses them at
  // once.
  for (unsigned i = 0; i < count_; ++i) workers_[i].thread = std::thread([this] { work_loop(); });
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop() {
  std::lock_guard<std::mutex> hold(post_lock_);
  // The flag is set before the counter moves: a worker woken first could miss it, go back to sleep
  // and never be joined.
  if (stopping_.exchange(true)) return;
  posted_.fetch_add(1, std::memory_order_release);
  posted_.notify_all();
  for (unsigned i = 0; i < count_; ++i)
    if (workers_[i].thread.joinable()) workers_[i].thread.join();
}

void WorkerPool::claim_parts(const Job& job) {
  // Each fetch_add hands a part to exactly one thread; numbers at or above job.parts mean nothing
  // is left.
  for (unsigned part = next_part_.fetch_add(1); part < job.parts;
       part = next_part_.fetch_add(1)) {
    try {
      job.call(job.context, part, job.parts);
    } catch (...) {
      // Recorded; the other parts still run.
      std::lock_guard<std::mutex> e(error_lock_);
      if (!error_) error_ = std::current_exception();
    }
  }
}

void WorkerPool::post(int code, unsigned parts, Call call, void* context) {
  if (!is_known_job_code(code) || parts == 0) return;
  std::unique_lock<std::mutex> hold(post_lock_);
  if (stopping_.load()) {
    hold.unlock();
    for (unsigned part = 0; part < parts; ++part) call(context, part, parts);
    return;
  }
  job_ = Job{call, context, parts};
  next_part_.store(0, std::memory_order_relaxed);
  // The poster is one of the size() threads doing the work.
  const unsigned helpers = std::min(parts, count_) - 1;
  if (helpers > 0) {
    // This release store publishes job_ and next_part_ to workers that join. With 3 parts and 8
    // threads, helpers is 2 and the gate is 0x80020000.
    gate_.store(gate_open | helpers << gate_cap_shift, std::memory_order_release);
    posted_.fetch_add(1, std::memory_order_release);
    posted_.notify_all();
  }
  claim_parts(job_);
  if (helpers > 0) {
    // All parts are claimed by now, but joined workers may still be running theirs. They use the
    // caller's callable, so post() must not return or throw before the count reaches zero.
    unsigned gate = gate_.fetch_and(~gate_open, std::memory_order_acq_rel) & ~gate_open;
    while ((gate & gate_count_mask) != 0) {
      gate_.wait(gate, std::memory_order_acquire);
      gate = gate_.load(std::memory_order_acquire);
    }
    gate_.store(0, std::memory_order_relaxed);
  }
  std::exception_ptr error;
  {
    std::lock_guard<std::mutex> e(error_lock_);
    std::swap(error, error_);
  }
  if (error) std::rethrow_exception(error);
}

bool WorkerPool::join_job() {
  unsigned gate = gate_.load(std::memory_order_acquire);
  for (;;) {
    const unsigned cap = (gate & ~gate_open) >> gate_cap_shift;
    if (!(gate & gate_open) || (gate & gate_count_mask) >= cap) return false;
    // On failure gate is reloaded, so the open bit and the cap are tested again before the next
    // try.
    if (gate_.compare_exchange_weak(gate, gate + 1, std::memory_order_acq_rel,
                                    std::memory_order_acquire))
      return true;
  }
}

void WorkerPool::leave_job() {
  const unsigned gate = gate_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  // While the gate is open the poster is not waiting yet, so only the last worker to leave a shut
  // gate notifies.
  if ((gate & gate_count_mask) == 0 && !(gate & gate_open)) gate_.notify_all();
}

unsigned WorkerPool::wait_for_post(unsigned seen, bool watch) {
  idle_.fetch_add(1);
  const auto until = std::chrono::steady_clock::now() + spin_before_sleep;
  const unsigned rests = rests_.load(std::memory_order_acquire);
  unsigned posted = posted_.load(std::memory_order_acquire);
  for (unsigned round = 1; posted == seen; ++round) {
    if (!watch || rests_.load(std::memory_order_relaxed) != rests ||
        (round % 64 == 0 && std::chrono::steady_clock::now() >= until)) {
      posted_.wait(seen, std::memory_order_acquire);
    } else {
      cpu_relax();
    }
    posted = posted_.load(std::memory_order_acquire);
  }
  idle_.fetch_sub(1);
  return posted;
}

void WorkerPool::work_loop() {
  unsigned seen = 0;
  bool worked = false;
  for (;;) {
    // Only a worker that just had a part watches for the next job: one that
    // woke too late for this one (all parts taken, or no room) would watch
    // in vain, since the jobs of a burst come faster than it wakes.
    seen = wait_for_post(seen, worked);
    if (stopping_.load()) return;
    worked = join_job();
    if (!worked) continue;
    claim_parts(job_);
    leave_job();
  }
}

}  // namespace kivra
