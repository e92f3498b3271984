#pragma once
// One run of the `kivra` program in a real window on a private X server,
// for the tests that drive it with the X tools: the server, openbox as the
// window manager where asked for and installed, and the engine in the
// background, all ended (the engine by SIGKILL) with the object, so an
// assertion that ends a test early leaves nothing running.
// The engine gets the real platform (the test runner asks every program for
// the headless one), SDL's silent audio driver (a machine without a sound
// card would stop it at the no-sound message box) and no leak count: the
// X, GL and D-Bus libraries SDL loads keep one-time allocations.
// SDL may make a window anew once its renderer starts, so windows are
// looked up by title before every use rather than kept by id.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/pictures.h"
#include "tests/e2e/program_run.h"
#include "tests/engine/temp_folder.h"
#include "tests/platform/xvfb.h"

namespace kivra::e2e {

class WindowedRun {
public:
  // Checks that the X tools the test runs are installed, then starts the
  // server and, with `window_manager`, openbox when it is installed.
  WindowedRun(const std::vector<std::string>& tools, bool window_manager);
  ~WindowedRun();
  WindowedRun(const WindowedRun&) = delete;
  WindowedRun& operator=(const WindowedRun&) = delete;

  // Empty when the server runs; else why the test is skipped.
  const std::string& skip_reason() const { return skip_reason_; }
  bool manager() const { return !wm_pid_file_.empty(); }
  // "DISPLAY=:N " before a command line that talks to the server.
  const std::string& display() const { return display_; }

  // Starts `kivra FLAGS --frames 100000 GAME` in the background, its output
  // kept for log(); false when the shell could not start it.
  bool start(const std::filesystem::path& game, const std::string& flags = "");
  bool engine_running() const;
  // Asks the engine to quit as the desktop does (SIGTERM); true when it has
  // ended within 30 s.
  bool end();
  std::string log() const;

  // What xwininfo says of the window with this title ("" without one).
  std::string info(const std::string& title) const;
  // The window's id, looked for up to 20 s until it is shown ("" if never).
  std::string find_window(const std::string& title) const;
  // "WIDTHxHEIGHT" of the window's client, "?" without the window.
  std::string client_size(const std::string& title) const;
  // Generous by default: a loaded machine (a parallel test run) may take
  // long to map a window.
  ProgramResult xdotool(const std::string& args, int seconds = 90) const;
  // Gives the window the focus: through the window manager where it runs.
  void focus(const std::string& id, int seconds = 90) const;
  // The X server's picture of the window (ImageMagick's import).
  bool import(const std::string& id, const std::filesystem::path& file) const;
  // The X server's picture of the titled window, taken every half second
  // until `done` accepts it (a busy machine may show the window before its
  // first frame), for at most a minute or until the engine ends.
  Picture capture_until(const std::string& title, const std::filesystem::path& file,
                        const std::function<bool(const Picture&)>& done) const;

private:
  std::unique_ptr<platform::testing::Xvfb> server_;
  engine::test::TempFolder files_;  // the pid files and the engine's log
  std::string skip_reason_, display_, wm_pid_file_, engine_pid_;
};

}  // namespace kivra::e2e
