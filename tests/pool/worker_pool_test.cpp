/*
 * Checks a thread pool that splits a job into numbered parts and blocks the poster until they are
 * done. run() takes a job code, an optional part count and a function called with the part number
 * and the total; the posting thread does part of the work itself. The tests cover exactly-once
 * execution, equal results for different worker counts, competing posters, stopping and
 * exceptions. Atomics or a mutex guard what the parts share, except where each part has its own
 * element or the job runs on one thread.
 */
#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kivra {
namespace {

// The processor count is limited by max, raised to min and kept within 1 to 64: {4, 3, 1} gives 3,
// {0, 0, 0} gives 1, and {200, 1, 100} goes from 100 down to 64.
TEST(WorkerCount, ProcessorsWithinTheConfiguredRange) {
  struct Case {
    unsigned max, min, processors, expected;
  } cases[] = {{4, 1, 8, 4}, {4, 1, 2, 2}, {4, 1, 0, 1}, {4, 3, 1, 3},
               {1, 1, 16, 1}, {0, 0, 0, 1}, {200, 1, 100, 64}};
  for (const Case& c : cases)
    EXPECT_EQ(worker_thread_count(c.max, c.min, c.processors), c.expected)
        << c.max << " " << c.min << " " << c.processors;
}

// A row-band job: each part fills rows h*i/n .. h*(i+1)/n of an image.
std::vector<std::uint32_t> banded_image(WorkerPool& pool, unsigned parts) {
  const unsigned w = 37, h = 101;
  std::vector<std::uint32_t> image(w * h, 0);
  pool.run(job_band, parts, [&](unsigned part, unsigned n) {
    // Multiplying before dividing makes neighbouring bands meet without a gap or overlap. With 101
    // rows in 4 parts the limits are 0, 25, 50, 75 and 101, so the last band has 26 rows. The +=
    // below makes a band that ran twice show up as wrong pixels.
    for (unsigned y = h * part / n; y < h * (part + 1) / n; ++y)
      for (unsigned x = 0; x < w; ++x) image[y * w + x] += (x * 2654435761u) ^ (y * 40503u);
  });
  return image;
}

TEST(WorkerPool, EveryPartRunsOnceWhateverTheWorkerCount) {
  for (unsigned workers : {1u, 2u, 4u})
    for (unsigned parts : {1u, 3u, 4u, 9u}) {
      WorkerPool pool(workers);
      ASSERT_EQ(pool.size(), workers);
      std::vector<std::atomic<int>> runs(parts);
      pool.run(job_band, parts, [&](unsigned part, unsigned n) {
        EXPECT_EQ(n, parts);
        runs[part].fetch_add(1);
      });
      for (unsigned p = 0; p < parts; ++p) EXPECT_EQ(runs[p].load(), 1) << workers << "/" << parts;
    }
}

// Back-to-back posts of changing sizes: a worker that wakes late or finds
// the parts gone must never run a part twice, run one of an older job, or
// hold the poster up; and no more than size() threads (the poster among
// them) ever do the work.
TEST(WorkerPool, BackToBackPostsRunEachPartOnceOnAtMostSizeThreads) {
  for (unsigned workers : {2u, 4u}) {
    WorkerPool pool(workers);
    std::mutex lock;
    for (unsigned round = 0; round < 3000; ++round) {
      // The count goes from 1 to 9 and starts again, so successive jobs differ in size and there
      // are often more parts than workers.
      const unsigned parts = 1 + round % 9;
      std::set<std::thread::id> threads;
      std::vector<std::atomic<int>> runs(parts);
      pool.run(job_band, parts, [&](unsigned part, unsigned n) {
        // The check keeps a stray call from an older job from indexing outside runs; a part lost
        // that way fails the count below.
        if (n == parts && part < parts) runs[part].fetch_add(1);
        std::lock_guard<std::mutex> hold(lock);
        threads.insert(std::this_thread::get_id());
      });
      for (unsigned p = 0; p < parts; ++p)
        ASSERT_EQ(runs[p].load(), 1) << workers << " workers, round " << round << ", part " << p;
      ASSERT_LE(threads.size(), workers) << "round " << round;
    }
  }
}

TEST(WorkerPool, OneAndFourWorkersGiveTheSameBytes) {
  WorkerPool one(1), four(4);
  EXPECT_EQ(banded_image(one, 1), banded_image(four, 4));
  // Four parts on a single thread must match too, so the split alone must not change the bytes.
  EXPECT_EQ(banded_image(one, 4), banded_image(four, 4));
}

TEST(WorkerPool, UnknownCodeDoesNothing) {
  WorkerPool pool(2);
  std::atomic<bool> ran{false};
  pool.run(12345, 2, [&](unsigned, unsigned) { ran = true; });
  EXPECT_FALSE(ran.load());
  // The pool still works afterwards.
  pool.run(job_band, [&](unsigned, unsigned) { ran = true; });
  EXPECT_TRUE(ran.load());
}

// The seeds keep the two value ranges apart (100 to 107 and 9000 to 9007), so a part run for the
// wrong poster is noticed. Reading out right after run() also requires that all 8 parts have
// finished by then.
TEST(WorkerPool, TwoPostersNeverMix) {
  WorkerPool pool(4);
  std::atomic<bool> bad{false};
  auto poster = [&](std::uint32_t seed) {
    for (int round = 0; round < 200; ++round) {
      std::vector<std::uint32_t> out(8, 0);
      pool.run(job_band, 8, [&](unsigned part, unsigned) { out[part] = seed + part; });
      for (unsigned p = 0; p < 8; ++p)
        if (out[p] != seed + p) bad = true;
    }
  };
  std::thread a(poster, 100), b(poster, 9000);
  a.join();
  b.join();
  EXPECT_FALSE(bad.load());
}

// Without a part count the job gets one part per worker, here 3. The 5 ms pause is meant to let
// stop() arrive during the 20 ms parts; if it came before the post, the parts would run inline and
// the count would still be 3.
TEST(WorkerPool, StopLetsARunningJobFinishAndLaterPostsRunInline) {
  auto pool = std::make_unique<WorkerPool>(3);
  std::atomic<int> finished{0};
  std::thread poster([&] {
    pool->run(job_band, [&](unsigned, unsigned) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      finished.fetch_add(1);
    });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  pool->stop();
  poster.join();
  EXPECT_EQ(finished.load(), 3);
  EXPECT_TRUE(pool->stopped());
  // A stopped pool still completes a post, on the caller's thread.
  std::vector<int> parts;
  // The plain vector has no lock, so this job depends on all parts running one after another on
  // the calling thread, in order.
  pool->run(job_band, 5, [&](unsigned part, unsigned) { parts.push_back(static_cast<int>(part)); });
  EXPECT_EQ(parts, (std::vector<int>{0, 1, 2, 3, 4}));
  pool->stop();  // a second stop is harmless
  pool.reset();
}

TEST(WorkerPool, AThrowingPartIsRethrownToThePoster) {
  WorkerPool pool(4);
  std::atomic<int> ran{0};
  EXPECT_THROW(pool.run(job_band, [&](unsigned part, unsigned) {
                 ran.fetch_add(1);
                 if (part == 2) throw std::runtime_error("bad band");
               }),
               std::runtime_error);
  // The exception does not cancel the job: the other three parts still run before it reaches the
  // poster, and the pool takes new jobs afterwards.
  EXPECT_EQ(ran.load(), 4);
  int after = 0;
  pool.run(job_band, 1, [&](unsigned, unsigned) { after = 1; });
  EXPECT_EQ(after, 1);
}

TEST(WorkerPool, IdleCountReturnsToSizeBetweenJobs) {
  WorkerPool pool(4);
  pool.run(job_band, [](unsigned, unsigned) {});
  // run() may return before every worker is counted as idle again, so the test polls for about 2
  // seconds before it checks the count.
  for (int i = 0; i < 2000 && pool.idle_workers() != 4; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(pool.idle_workers(), 4u);
}

}  // namespace
}  // namespace kivra
