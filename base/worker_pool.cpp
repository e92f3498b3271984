#include "base/worker_pool.h"

#include <algorithm>

namespace kivra {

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
  const unsigned n = std::min(max_workers, std::max(min_workers, processors));
  return std::clamp(n, 1u, WorkerPool::max_workers);
}

WorkerPool::WorkerPool(unsigned workers)
    : count_(std::clamp(workers, 1u, max_workers)), workers_(new Worker[count_]) {
  for (unsigned i = 0; i < count_; ++i)
    workers_[i].thread = std::thread([this, i] { work_loop(i); });
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop() {
  std::lock_guard<std::mutex> hold(post_lock_);
  if (stopping_.exchange(true)) return;
  for (unsigned i = 0; i < count_; ++i) workers_[i].start.release();
  for (unsigned i = 0; i < count_; ++i)
    if (workers_[i].thread.joinable()) workers_[i].thread.join();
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
  const unsigned woken = std::min(parts, count_);
  remaining_.store(woken);
  for (unsigned i = 0; i < woken; ++i) workers_[i].start.release();
  for (unsigned left = remaining_.load(); left != 0; left = remaining_.load())
    remaining_.wait(left);
  std::exception_ptr error;
  {
    std::lock_guard<std::mutex> e(error_lock_);
    std::swap(error, error_);
  }
  if (error) std::rethrow_exception(error);
}

void WorkerPool::work_loop(unsigned index) {
  for (;;) {
    idle_.fetch_add(1);
    workers_[index].start.acquire();
    idle_.fetch_sub(1);
    if (stopping_.load()) return;
    const Job job = job_;
    try {
      for (unsigned part = index; part < job.parts; part += count_)
        job.call(job.context, part, job.parts);
    } catch (...) {
      std::lock_guard<std::mutex> e(error_lock_);
      if (!error_) error_ = std::current_exception();
    }
    if (remaining_.fetch_sub(1) == 1) remaining_.notify_all();
  }
}

}  // namespace kivra
