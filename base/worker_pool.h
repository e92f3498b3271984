#pragma once
// The worker pool: a fixed set of background threads that run fork-join
// pixel jobs (blends, scalers, image-part decoding, texture copies). A job is
// a code (what kind of work, for tracing and for the rule that unknown codes
// do nothing) and a callable that receives its part number and the part
// count; parameters travel inside the callable, so they may be pointers of
// any width. run() returns only when every part has finished.
//
// Any thread may post: one lock is held for each whole fork-join, so posts
// from the frame step and the image decoder never interleave. The pool has
// its own stop flag; after stop() a post runs its parts on the caller, so a
// fatal report in the middle of a frame can never hang the next fork-join.
// A job must not post to the same pool (that would wait on itself).
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <utility>

namespace kivra {

// The job codes and the work they stand for.
enum JobCode : int {
  job_scale_nearest = 11,      // nearest-neighbour scaling of a row band
  job_scale_smooth = 21,       // smooth scaling of a row band
  job_scale_tables = 29,       // smooth scaling on precomputed tables
  job_resize_supersample = 41, // 2 x 2 supersampled bilinear resize of a band
  job_texture_copy = 42,       // copy of a texture tile's rows before upload
  job_blend_opaque = 101,      // layer blends, one per routine family
  job_blend_masked = 102,
  job_blend_alpha = 103,
  job_blend_masked_alpha = 104,
  job_kcg_stored = 1000,       // one part of a .kcg image
  job_kcg_zlib = 1001,
  job_kcg_snappy = 1002,
  job_kcg_webp = 1003,
  job_band = 1100,             // a generic band of rows (composition, tests)
};

bool is_known_job_code(int code);

// min(max_workers, max(min_workers, processors)), kept within 1..64.
unsigned worker_thread_count(unsigned max_workers, unsigned min_workers, unsigned processors);

class WorkerPool {
public:
  static constexpr unsigned max_workers = 64;

  explicit WorkerPool(unsigned workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned size() const { return count_; }

  // Runs work(part, parts) for every part 0..parts-1; worker i takes parts
  // i, i + size(), ... A code not in the job table does nothing. An
  // exception thrown by a part is rethrown here after all parts ended.
  template <class Work>
  void run(int code, unsigned parts, Work&& work) {
    using W = std::remove_reference_t<Work>;
    post(code, parts, [](void* context, unsigned part, unsigned total) {
      (*static_cast<W*>(context))(part, total);
    }, const_cast<void*>(static_cast<const void*>(&work)));
  }
  // One part per worker.
  template <class Work>
  void run(int code, Work&& work) {
    run(code, count_, std::forward<Work>(work));
  }

  // Wakes the idle workers, lets a running job finish and joins them.
  void stop();
  bool stopped() const { return stopping_.load(); }
  // Workers blocked waiting for a job (a hint, not a synchronisation).
  unsigned idle_workers() const { return idle_.load(); }

private:
  using Call = void (*)(void* context, unsigned part, unsigned parts);
  struct Job {
    Call call = nullptr;
    void* context = nullptr;
    unsigned parts = 0;
  };
  struct Worker {
    std::binary_semaphore start{0};
    std::thread thread;
  };

  void post(int code, unsigned parts, Call call, void* context);
  void work_loop(unsigned index);

  unsigned count_;
  std::unique_ptr<Worker[]> workers_;
  std::mutex post_lock_;  // one fork-join at a time
  Job job_;               // written before the start signals, read by workers
  std::atomic<unsigned> remaining_{0};
  std::atomic<unsigned> idle_{0};
  std::atomic<bool> stopping_{false};
  std::mutex error_lock_;
  std::exception_ptr error_;
};

}  // namespace kivra
