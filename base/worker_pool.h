#pragma once
// The worker pool: a fixed set of background threads that run fork-join
// pixel jobs (blends, scalers, image-part decoding, texture copies). A job is
// a code (what kind of work, for tracing and for the rule that unknown codes
// do nothing) and a callable that receives its part number and the part
// count; parameters travel inside the callable, so they may be pointers of
// any width. run() returns only when every part has finished.
//
// The posting thread works too: it and the woken workers claim parts in
// turn from a shared counter, so a worker the system wakes late simply takes
// fewer parts, and size() threads in all (the poster among them) do the
// work. After a job a worker keeps watching for the next one for a short
// while before it sleeps, since jobs come in bursts (composition, then
// scaling) and waking a sleeping thread costs far more than a small job;
// rest() ends that watch when the poster knows the burst is over.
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

  // Runs work(part, parts) for every part 0..parts-1, each once, on the
  // calling thread and up to size() - 1 workers, in no fixed order. A code
  // not in the job table does nothing. An exception thrown by a part is
  // rethrown here after all parts ended.
  template <class Work>
  void run(int code, unsigned parts, Work&& work) {
    using W = std::remove_reference_t<Work>;
    post(code, parts, [](void* context, unsigned part, unsigned total) {
      (*static_cast<W*>(context))(part, total);
    }, const_cast<void*>(static_cast<const void*>(&work)));
  }
  // One part per thread.
  template <class Work>
  void run(int code, Work&& work) {
    run(code, count_, std::forward<Work>(work));
  }

  // The burst is over (a frame's work is done): workers watching for the
  // next job go to sleep at once instead of spinning out their while.
  void rest() { rests_.fetch_add(1, std::memory_order_release); }

  // Wakes the idle workers, lets a running job finish and joins them.
  void stop();
  bool stopped() const { return stopping_.load(); }
  // Workers waiting for a job (a hint, not a synchronisation).
  unsigned idle_workers() const { return idle_.load(); }

private:
  using Call = void (*)(void* context, unsigned part, unsigned parts);
  struct Job {
    Call call = nullptr;
    void* context = nullptr;
    unsigned parts = 0;
  };
  struct Worker {
    std::thread thread;
  };

  void post(int code, unsigned parts, Call call, void* context);
  void work_loop();
  // `watch`: spin a short while before sleeping.
  unsigned wait_for_post(unsigned seen, bool watch);
  bool join_job();
  void leave_job();
  void claim_parts(const Job& job);

  // The gate of the current job: open bit, how many workers may join, how
  // many have joined. A worker joins only while the gate is open and reads
  // the job only after joining; the poster closes the gate once every part
  // is claimed and waits only for the workers that joined, so a worker the
  // system has not yet run never holds a post up.
  static constexpr unsigned gate_open = 1u << 31;
  static constexpr unsigned gate_cap_shift = 16;
  static constexpr unsigned gate_count_mask = 0xFFFFu;

  unsigned count_;
  std::unique_ptr<Worker[]> workers_;
  std::mutex post_lock_;  // one fork-join at a time
  Job job_;               // written while the gate is shut and empty
  std::atomic<unsigned> gate_{0};
  std::atomic<unsigned> next_part_{0};
  std::atomic<unsigned> posted_{0};  // counts posts; waiting workers watch it
  std::atomic<unsigned> idle_{0};
  std::atomic<unsigned> rests_{0};   // counts rest() calls; spinning workers watch it
  std::atomic<bool> stopping_{false};
  std::mutex error_lock_;
  std::exception_ptr error_;
};

}  // namespace kivra
