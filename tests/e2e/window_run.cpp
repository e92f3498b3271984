#include "tests/e2e/window_run.h"

#include <regex>

namespace kivra::e2e {

namespace {
std::string quoted(const std::filesystem::path& p) { return shell_quote(p.string()); }
}  // namespace

WindowedRun::WindowedRun(const std::vector<std::string>& tools, bool window_manager) {
  std::string check, names;
  for (std::size_t i = 0; i < tools.size(); ++i) {
    check += (i ? " && command -v " : "command -v ") + tools[i];
    names += (i == 0 ? "" : i + 1 == tools.size() ? " or " : ", ") + tools[i];
  }
  if (!tools.empty() && run_shell(check).exit_code != 0) {
    skip_reason_ = names + " is not installed";
    return;
  }
  server_ = std::make_unique<platform::testing::Xvfb>();
  if (!server_->running()) {
    skip_reason_ = "Xvfb could not start";
    return;
  }
  display_ = "DISPLAY=" + server_->display() + " ";
  if (window_manager && run_shell("command -v openbox").exit_code == 0) {
    wm_pid_file_ = (files_.path() / "openbox.pid").string();
    run_shell(display_ + "openbox >/dev/null 2>&1 & echo $! > " + shell_quote(wm_pid_file_));
  }
}

WindowedRun::~WindowedRun() {
  if (!engine_pid_.empty()) run_shell("kill -KILL " + engine_pid_ + " 2>/dev/null");
  if (manager()) run_shell("kill $(cat " + shell_quote(wm_pid_file_) + ") 2>/dev/null");
}

bool WindowedRun::start(const std::filesystem::path& game, const std::string& flags) {
  const auto pid_file = files_.path() / "engine.pid";
  const std::string env = display_ + "KIVRA_PLATFORM=sdl SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software"
                                     " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ";
  const bool started = run_shell(env + built("kivra") + (flags.empty() ? "" : " " + flags) +
                                 " --frames 100000 --set lock_folder=" + quoted(game) + " " + quoted(game) + " >" +
                                 quoted(files_.path() / "engine.log") + " 2>&1 & echo $! >" + quoted(pid_file))
                           .exit_code == 0;
  engine_pid_ = "$(cat " + quoted(pid_file) + ")";
  return started;
}

bool WindowedRun::engine_running() const { return run_shell("kill -0 " + engine_pid_).exit_code == 0; }

bool WindowedRun::end() {
  return run_shell("kill -TERM " + engine_pid_ + " 2>/dev/null; i=0; while kill -0 " + engine_pid_ +
                   " 2>/dev/null && [ $i -lt 120 ]; do i=$((i+1)); sleep 0.25; done; ! kill -0 " + engine_pid_ +
                   " 2>/dev/null")
             .exit_code == 0;
}

std::string WindowedRun::log() const { return run_shell("cat " + quoted(files_.path() / "engine.log")).output; }

std::string WindowedRun::info(const std::string& title) const {
  return run_shell(display_ + "xwininfo -name '" + title + "' 2>/dev/null").output;
}

std::string WindowedRun::find_window(const std::string& title) const {
  static const std::regex window_id(R"(Window id: (0x[0-9a-f]+))");
  for (int i = 0; i < 80; ++i) {
    const std::string r = info(title);
    std::smatch m;
    if (r.find("IsViewable") != std::string::npos && std::regex_search(r, m, window_id)) return m[1].str();
    run_shell("sleep 0.25");
  }
  return {};
}

std::string WindowedRun::client_size(const std::string& title) const {
  const std::string r = info(title);
  std::smatch w, h;
  static const std::regex width(R"(Width: (\d+))"), height(R"(Height: (\d+))");
  if (!std::regex_search(r, w, width) || !std::regex_search(r, h, height)) return "?";
  return w[1].str() + "x" + h[1].str();
}

ProgramResult WindowedRun::xdotool(const std::string& args, int seconds) const {
  return run_shell(display_ + "timeout " + std::to_string(seconds) + " xdotool " + args);
}

void WindowedRun::focus(const std::string& id, int seconds) const {
  xdotool((manager() ? "windowactivate --sync " : "windowfocus --sync ") + id, seconds);
}

bool WindowedRun::import(const std::string& id, const std::filesystem::path& file) const {
  return !id.empty() &&
         run_shell(display_ + "timeout 20 import -window " + id + " " + quoted(file) + " 2>/dev/null").exit_code == 0;
}

Picture WindowedRun::capture_until(const std::string& title, const std::filesystem::path& file,
                                   const std::function<bool(const Picture&)>& done) const {
  // Looked up without waiting for the window to be shown: import fails on
  // one that is not, and the next attempt looks again.
  static const std::regex window_id(R"(Window id: (0x[0-9a-f]+))");
  Picture shown;
  for (int attempt = 0; attempt < 120; ++attempt) {
    if (!engine_running()) break;  // the engine ended early
    const std::string r = info(title);
    std::smatch m;
    if (std::regex_search(r, m, window_id) && import(m[1].str(), file)) {
      shown = read_png(file);
      if (done(shown)) break;
    }
    run_shell("sleep 0.5");
  }
  return shown;
}

}  // namespace kivra::e2e
