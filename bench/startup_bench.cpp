// Start-up costs, medians of 9 runs each:
//   BENCH startup_to_first_frame_ms: wall time from starting `kivra --headless`
//     on the demo game (prepared by scripts/run-demo --prepare with this
//     build's tools; skipped when that fails) to its first presented frame.
//     Two parts that add up: the program's own start (a whole run of
//     `kivra --version`: exec, loading the shared libraries, static set-up,
//     exit) and the engine's start-up as main runs it, in a fresh child
//     process, up to the end of frame 1's present stage (seen from the stage
//     after it; the engine prints nothing there to watch from outside). The
//     sum is a little high: it counts the --version run's exit too.
//   BENCH startup_frames1_process_ms: whole runs of `kivra --headless
//     --frames 1` on the demo, shutdown included: the bound seen from outside.
//   BENCH startup_to_first_frame_idle_ms: the first figure on a game that
//     only waits (640x480), the engine's own floor.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/embedded_data.h"
#include "engine/engine.h"
#include "engine/engine_settings.h"
#include "engine/game_folder.h"
#include "engine/modules/game_modules.h"
#include "platform/platform.h"
#include "tools/fixture/game_folder.h"

extern char** environ;

using namespace kivra;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 9;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::optional<double> median(std::vector<double> v) {
  if (v.empty()) return std::nullopt;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string program() { return std::string(KIVRA_BINARY_DIR) + "/kivra"; }

// Wall time of one whole run of `args`, its output thrown away; nothing when
// it cannot start or fails.
std::optional<double> process_ms(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto t0 = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return std::nullopt;
  const double ms = ms_since(t0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return ms;
}

// In the child: main's steps for `kivra --headless GAME`, then the engine
// until the end of frame 1's present. Returns the milliseconds, or -1.
double engine_start_in_child(const std::filesystem::path& game, const std::filesystem::path& locks) {
  const auto t0 = Clock::now();
  // main first looks for a game appended to the program (kept for its cost);
  // a folder given on the command line is the one used either way.
  (void)engine::inspect_embedded_data("/proc/self/exe");
  if (!engine::check_game_folder(game, false).empty()) return -1;
  engine::EngineOptions options;
  options.game_folder = game;
  options.argv = {program(), "--headless", game.string()};
  options.max_frames = 1;
  options.verbose = true;
  std::vector<std::string> problems;
  engine::load_settings_file(options.settings, game / engine::kSettingsFileName, problems);
  options.settings.lock_folder = locks.string();
  platform::PlatformOptions po;
  po.backend = platform::Backend::headless;
  po.lock_folder = options.settings.lock_folder;
  auto plat = platform::make_platform(po);
  engine::Engine e(*plat, std::move(options));
  engine::install_game_modules(e);
  double first = -1;
  auto after_present = e.frame_stage(FrameStageId::popup_menu);
  e.frame_stage(FrameStageId::popup_menu) = [&] {
    if (first < 0 && e.frame_counter == 1 && e.presented_frame()) first = ms_since(t0);
    return after_present ? after_present() : 0;
  };
  if (e.run() != 0) return -1;
  return first;
}

// The engine part in a fresh process each time, so no run finds the font
// cache, the decoders or the sound set-up of an earlier one in memory.
std::optional<double> engine_start_ms(const std::filesystem::path& game, const std::filesystem::path& locks) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const double ms = engine_start_in_child(game, locks);
    (void)!write(fds[1], &ms, sizeof ms);
    _exit(0);
  }
  close(fds[1]);
  double ms = -1;
  const bool read_all = read(fds[0], &ms, sizeof ms) == static_cast<ssize_t>(sizeof ms);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!read_all || ms < 0) return std::nullopt;
  return ms;
}

struct FirstFrame {
  double program_start_ms;
  double engine_ms;
  double total() const { return program_start_ms + engine_ms; }
};

std::optional<FirstFrame> startup_to_first_frame(const std::filesystem::path& game, const std::filesystem::path& locks) {
  std::vector<double> start, engine_part;
  for (int i = 0; i < kRuns; ++i) {
    const auto s = process_ms({program(), "--version"});
    const auto e = engine_start_ms(game, locks);
    if (!s || !e) return std::nullopt;
    start.push_back(*s);
    engine_part.push_back(*e);
  }
  return FirstFrame{*median(start), *median(engine_part)};
}

std::filesystem::path temp_folder(const char* name) {
  const auto dir = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void demo(const std::filesystem::path& locks) {
  const auto out = temp_folder("kivra-bench-startup-demo");
  const std::string prepare = "KIVRA_BUILD='" + std::string(KIVRA_BINARY_DIR) + "' '" + KIVRA_SOURCE_DIR +
                              "/scripts/run-demo' --prepare '" + out.string() + "' >/dev/null 2>&1";
  const auto game = out / "game";
  if (std::system(prepare.c_str()) != 0 || !std::filesystem::is_directory(game)) {
    std::printf("BENCH startup_to_first_frame_ms skipped (scripts/run-demo --prepare failed with this build's tools)\n");
    std::filesystem::remove_all(out);
    return;
  }
  if (auto f = startup_to_first_frame(game, locks))
    std::printf("BENCH startup_to_first_frame_ms %.1f ms (goal <= 150; demo; program start %.1f + engine %.1f)\n",
                f->total(), f->program_start_ms, f->engine_ms);
  else
    std::printf("BENCH startup_to_first_frame_ms failed (a run of the demo did not end cleanly)\n");

  std::vector<double> whole;
  for (int i = 0; i < kRuns; ++i)
    if (auto ms = process_ms({program(), "--headless", "--frames", "1", "--set", "lock_folder=" + locks.string(),
                              game.string()}))
      whole.push_back(*ms);
  if (auto ms = median(whole); ms && whole.size() == kRuns)
    std::printf("BENCH startup_frames1_process_ms %.1f ms (start-up, one frame, shutdown)\n", *ms);
  else
    std::printf("BENCH startup_frames1_process_ms failed\n");
  std::filesystem::remove_all(out);
}

void idle_game(const std::filesystem::path& locks) {
  fixture::GameFolder game(R"(.config width=640 height=480
.label SYSTEM_START
loop
  wait frames=1
end
)");
  if (auto f = startup_to_first_frame(game.path(), locks))
    std::printf("BENCH startup_to_first_frame_idle_ms %.1f ms (program start %.1f + engine %.1f)\n", f->total(),
                f->program_start_ms, f->engine_ms);
  else
    std::printf("BENCH startup_to_first_frame_idle_ms failed\n");
}

}  // namespace

int main() {
  const auto locks = temp_folder("kivra-bench-startup-locks");
  idle_game(locks);
  demo(locks);
  std::filesystem::remove_all(locks);
  return 0;
}
