#include "platform/single_instance.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tests/platform/temp_folder.h"

namespace kivra::platform {
namespace {

using testing::TempFolder;

const std::string game_a = lock_name_from_path("/games/one/a.exe");
const std::string game_b = lock_name_from_path("/games/one/b.exe");
const std::string folder_one = lock_name_from_path("/games/one/");

TEST(LockNames, PathsBecomeDistinctFileStems) {
  EXPECT_EQ(game_a, ":games:one:a.exe");
  EXPECT_EQ(folder_one, ":games:one:");
  EXPECT_NE(lock_file_stem(game_a), lock_file_stem(game_b));
  // Separate processes must reach the same file from the same name, so the stem has to be
  // repeatable. It also must not contain "/", since it names a file inside the lock folder.
  EXPECT_EQ(lock_file_stem(game_a), lock_file_stem(game_a));
  EXPECT_EQ(lock_file_stem(game_a).size(), 6u + 16u);
  EXPECT_EQ(lock_file_stem(game_a).find('/'), std::string::npos);
}

TEST(NamedLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  TempFolder locks;
  NamedLock first, second;
  EXPECT_EQ(first.try_acquire(locks.path(), game_a), LockResult::acquired);
  EXPECT_EQ(second.try_acquire(locks.path(), game_a), LockResult::busy);
  // A refused object is not spoiled: it can take another name at once, and after release() it can
  // try the first name again.
  EXPECT_EQ(second.try_acquire(locks.path(), game_b), LockResult::acquired);  // other name
  second.release();
  EXPECT_EQ(second.try_acquire(locks.path(), game_a), LockResult::busy);
  NamedLock moved = std::move(first);  // moving keeps it held
  EXPECT_FALSE(first.held());
  EXPECT_EQ(second.try_acquire(locks.path(), game_a), LockResult::busy);
  moved.release();
  EXPECT_EQ(second.try_acquire(locks.path(), game_a), LockResult::acquired);
  NamedLock nowhere;
  // A folder that does not exist is reported as error, not as busy, so a caller can tell a setup
  // problem from another holder.
  EXPECT_EQ(nowhere.try_acquire(locks / "missing", game_a), LockResult::error);
  EXPECT_EQ(nowhere.try_acquire("", game_a), LockResult::error);
}

// The child takes the lock and reports over the pipe, so the parent's first attempt cannot come
// before the lock is held. SIGKILL runs no destructors, so the lock has to go with the process
// itself.
TEST(NamedLock, AKilledHolderReleasesItsLock) {
  TempFolder locks;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NamedLock lock;
    char ok = lock.try_acquire(locks.path(), game_a) == LockResult::acquired ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    // The child must never leave this loop: returning would run the rest of the test program a
    // second time.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char ok = 0;
  // The parent has closed its own write end, so if the child dies before writing, read() returns 0
  // and does not block for ever.
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(ok, '1');
  NamedLock mine;
  EXPECT_EQ(mine.try_acquire(locks.path(), game_a), LockResult::busy);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(mine.try_acquire(locks.path(), game_a), LockResult::acquired);
}

TEST(NamedLock, LettingGoRemovesTheFileAndStillExcludesTakersInTheMeantime) {
  TempFolder locks;
  {
    NamedLock lock;
    ASSERT_EQ(lock.try_acquire(locks.path(), game_a), LockResult::acquired);
    EXPECT_FALSE(std::filesystem::is_empty(locks.path()));
  }
  EXPECT_TRUE(std::filesystem::is_empty(locks.path()));

  // Three processes take turns on one name and count in a shared file
  // without any other guard: a taker that locked a file already removed
  // from the folder would count beside the holder and lose counts.
  const auto counter = locks / "count";
  std::FILE* f = std::fopen(counter.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("0", f);
  std::fclose(f);
  const int takers = 3, rounds = 400;
  std::vector<pid_t> children;
  for (int t = 0; t < takers; ++t) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < rounds; ++i) {
        NamedLock lock;
        while (lock.try_acquire(locks.path(), game_a) != LockResult::acquired) ::usleep(10);
        long n = 0;
        if (std::FILE* in = std::fopen(counter.c_str(), "r")) {
          if (std::fscanf(in, "%ld", &n) != 1) n = -1000000;
          std::fclose(in);
        }
        ::usleep(1);
        if (std::FILE* out = std::fopen(counter.c_str(), "w")) {
          std::fprintf(out, "%ld", n + 1);
          std::fclose(out);
        }
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (pid_t c : children) {
    int status = 0;
    ::waitpid(c, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  f = std::fopen(counter.c_str(), "r");
  ASSERT_NE(f, nullptr);
  long total = 0;
  EXPECT_EQ(std::fscanf(f, "%ld", &total), 1);
  std::fclose(f);
  EXPECT_EQ(total, takers * rounds);
  std::filesystem::remove(counter);
  EXPECT_TRUE(std::filesystem::is_empty(locks.path()));
}

// The clock starts 4096 ms before its 32-bit wrap, so a wait of 5000 ms ends 904 ms past zero. A
// deadline compared as a plain number would already look expired at the start.
TEST(InstanceGuard, StartGuardIsWaitedForThenGivenUp) {
  TempFolder locks;
  InstanceGuard running(locks.path()), starting(locks.path());
  FakeClock clock(0xFFFFF000u);  // the wait must survive the clock's wrap
  ASSERT_EQ(running.take_start_guard(clock), LockResult::acquired);
  EXPECT_EQ(clock.sleep_calls(), 0u);

  EXPECT_EQ(starting.take_start_guard(clock, 5000), LockResult::busy);
  EXPECT_GE(clock.elapsed_ms(), 5000u);
  EXPECT_LE(clock.elapsed_ms(), 5010u);
  // 100 sleeps within at most 5010 ms mean an average pause of about 50 ms or less.
  EXPECT_GE(clock.sleep_calls(), 100u);  // it polled rather than spun or gave up at once

  running.release_start_guard();
  EXPECT_EQ(starting.take_start_guard(clock, 5000), LockResult::acquired);
}

// The order of an engine start: start guard, instance lock, folder lock,
// then the instance lock is released and the run listens for activation.
LockResult start_like_the_engine(InstanceGuard& guard, FakeClock& clock, const std::string& instance) {
  // A start guard that cannot be had in time gives the same busy result as a lock held by another
  // run.
  if (guard.take_start_guard(clock, 100) != LockResult::acquired) return LockResult::busy;
  LockResult r = guard.take_instance(instance);
  if (r == LockResult::acquired) r = guard.take_folder(folder_one);
  guard.release_start_guard();
  if (r != LockResult::acquired) return r;
  // The folder lock stays held for the whole run. A later start of the same program therefore gets
  // the instance lock and is stopped at the folder lock.
  guard.release_instance();
  EXPECT_TRUE(guard.listen_for_activation(instance));
  return r;
}

TEST(InstanceGuard, SecondStartOfTheSameProgramActivatesTheFirst) {
  TempFolder locks;
  FakeClock clock;
  InstanceGuard first(locks.path()), second(locks.path());
  ASSERT_EQ(start_like_the_engine(first, clock, game_a), LockResult::acquired);
  EXPECT_FALSE(first.poll_activation());

  EXPECT_EQ(start_like_the_engine(second, clock, game_a), LockResult::busy);
  EXPECT_TRUE(second.activate_running(game_a));
  EXPECT_TRUE(second.activate_running(game_a));
  EXPECT_TRUE(first.poll_activation());   // both messages seen in one poll
  EXPECT_FALSE(first.poll_activation());  // and consumed

  first.release_all();
  EXPECT_FALSE(second.activate_running(game_a));  // nobody listens any more
  // The refused start returned without releasing its instance lock, so second has to let go of it
  // before third can start under the same name.
  second.release_all();
  InstanceGuard third(locks.path());
  EXPECT_EQ(start_like_the_engine(third, clock, game_a), LockResult::acquired);
}

TEST(InstanceGuard, SecondProgramInTheSameFolderIsRefused) {
  TempFolder locks;
  FakeClock clock;
  InstanceGuard a(locks.path()), b(locks.path());
  ASSERT_EQ(start_like_the_engine(a, clock, game_a), LockResult::acquired);
  // The instance names differ, so only the shared folder_one lock can refuse b.
  EXPECT_EQ(start_like_the_engine(b, clock, game_b), LockResult::busy);
  // b has no window of its own class to bring forward: it ends silently.
  EXPECT_FALSE(b.activate_running(game_b));
  EXPECT_FALSE(a.poll_activation());
}

TEST(ActivationListener, OnlyOneLiveListenerPerNameAndStaleSocketsAreReplaced) {
  TempFolder locks;
  ActivationListener one, two;
  ASSERT_TRUE(one.listen(locks.path(), game_a));
  EXPECT_FALSE(two.listen(locks.path(), game_a));
  ASSERT_TRUE(send_activation(locks.path(), game_a));
  EXPECT_TRUE(one.poll());
  // A crashed run leaves its socket file behind; the next run takes it over.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ActivationListener crashed;
    ::_exit(crashed.listen(locks.path(), game_b) ? 0 : 1);  // no close(): the file stays
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Exit code 0 proves that the child was really listening, so the stale socket checked below did
  // exist.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The socket file alone is not enough: with no live listener behind it, sending must report
  // failure.
  EXPECT_FALSE(send_activation(locks.path(), game_b));
  ASSERT_TRUE(two.listen(locks.path(), game_b));
  EXPECT_TRUE(send_activation(locks.path(), game_b));
  EXPECT_TRUE(two.poll());
}

TEST(DefaultLockFolder, IsAWritableFolderOfOurOwn) {
  std::string folder = default_lock_folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(::access(folder.c_str(), W_OK), 0);
}

}  // namespace
}  // namespace kivra::platform
