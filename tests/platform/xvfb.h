#pragma once
// A private X server for tests that open real windows. Xvfb picks a free
// display number itself (-displayfd) and does not reset between clients
// (-noreset: a reset refuses connections for a moment); use() points
// DISPLAY and SDL at it.
// Linking this also tells the leak checker about the one-time allocations
// of the X, GL and D-Bus libraries that SDL loads.
#include <string>

namespace kivra::platform::testing {

class Xvfb {
public:
  Xvfb();  // waits up to 10 s for the server
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool running() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  // DISPLAY=:N, SDL_VIDEODRIVER=x11, SDL_RENDER_DRIVER=software, SDL_AUDIODRIVER=dummy.
  void use() const;

private:
  int pid_ = -1;
  std::string display_;
};

}  // namespace kivra::platform::testing
