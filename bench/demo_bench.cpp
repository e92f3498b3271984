// The demo novel (games/demo) played through as its end-to-end test plays
// it: the recorded first run (settings, a new game, the choice, a save,
// quitting) and second run (loading, the ending) of tests/e2e/demo_play, on
// a fresh copy of the packed game, headless on the simulated clock.
//   BENCH demo_playthrough: processor time (user + system) of the engine
//     for both runs, in seconds, best of three playthroughs.
//   BENCH demo_peak_rss_mb: the largest resident set one of those runs
//     reached, in MiB.
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

struct Usage {
  bool ok = false;
  double cpu_s = 0, peak_mb = 0;
};

// Runs `work` in a child process and returns what the programs it ran
// used: their processor time and the largest resident set among them
// (the tools that prepared the game stay out of it).
template <class F>
Usage measured(F&& work) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Usage u;
    u.ok = work();
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    u.cpu_s = seconds(r.ru_utime) + seconds(r.ru_stime);
    u.peak_mb = static_cast<double>(r.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    const bool written = write(fds[1], &u, sizeof u) == static_cast<ssize_t>(sizeof u);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  Usage u;
  if (pid < 0 || read(fds[0], &u, sizeof u) != static_cast<ssize_t>(sizeof u)) u = {};
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return u;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const std::string bin = KIVRA_BINARY_DIR, src = KIVRA_SOURCE_DIR;
  const fs::path work = fs::temp_directory_path() / ("kivra-demo-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  if (!sh("KIVRA_BUILD=" + quote(bin) + " " + quote(src + "/scripts/run-demo") + " --prepare " +
          quote((work / "prepared").string()))) {
    std::printf("BENCH demo_playthrough skipped (scripts/run-demo --prepare failed)\n");
    fs::remove_all(work);
    return 0;
  }
  const auto play = [&](const char* script, const fs::path& game) {
    return sh(quote(bin + "/kivra") + " --headless --fake-clock --frames 900 --set lock_folder=" +
              quote(work.string()) + " --input-script " + quote(src + "/tests/e2e/demo_play/" + script) + " " +
              quote(game.string()));
  };
  double best = 1e30, peak = 0;
  bool ok = true;
  for (int round = 0; round < 3 && ok; ++round) {
    const fs::path game = work / ("game" + std::to_string(round));
    fs::copy(work / "prepared" / "game", game, fs::copy_options::recursive);
    const Usage u = measured([&] { return play("first_run.txt", game) && play("second_run.txt", game); });
    ok = u.ok;
    best = std::min(best, u.cpu_s);
    peak = std::max(peak, u.peak_mb);
  }
  fs::remove_all(work);
  if (!ok) {
    std::printf("BENCH demo_playthrough failed (a run of the engine did not end cleanly)\n");
    return 1;
  }
  std::printf("BENCH demo_playthrough %.3f s\n", best);
  std::printf("BENCH demo_peak_rss_mb %.1f MB\n", peak);
  return 0;
}
