#pragma once
// The platform services the engine is given, and the factory that picks a
// backend: headless when asked (--headless, KIVRA_PLATFORM=headless) or when
// there is no display, SDL otherwise. make_platform lives in kivra_platform_sdl;
// make_headless_platform needs only kivra_platform.
#include <iosfwd>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio_device.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/single_instance.h"
#include "platform/tray_icon.h"
#include "platform/window.h"

namespace kivra::platform {

enum class Backend { automatic, headless, sdl };

struct PlatformOptions {
  Backend backend = Backend::automatic;
  bool fake_clock = false;           // FakeClock instead of SystemClock
  std::uint32_t fake_clock_start = 0;
  std::string lock_folder;           // empty: default_lock_folder()
  std::string program_path;          // empty: /proc/self/exe
  std::ostream* headless_output = nullptr;  // where headless boxes print; null: stderr
};

// What the chosen backend can do, set by the backend itself: the engine
// asks for a capability, never for a backend by name.
struct PlatformCapabilities {
  bool real_window = false;           // windows appear on a display (else they only keep their picture)
  bool native_message_boxes = false;  // boxes are shown to the player and wait for an answer
};

struct Platform {
  std::string backend_name;  // "headless" or "sdl", for reports and tests
  PlatformCapabilities capabilities;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Process> process;
  std::unique_ptr<InstanceGuard> instance;
  std::unique_ptr<MessageBoxes> message_boxes;
  std::unique_ptr<Dialogs> dialogs;      // text input and file choosers
  std::unique_ptr<Clipboard> clipboard;
  std::unique_ptr<TrayIcon> tray;        // the notification-area icon
  std::unique_ptr<AudioDevice> audio;
  std::unique_ptr<WindowSystem> windows;  // destroy the engine's windows first
  // Around every event turn (scripted input and its recording): called
  // before the window system is polled, and with what the turn gave.
  std::function<void()> before_poll;
  std::function<void(const std::vector<Event>&)> after_poll;
};

// Backend::headless when KIVRA_PLATFORM=headless (or null); KIVRA_PLATFORM=sdl turns
// an automatic choice into sdl; otherwise the requested one.
Backend backend_from_environment(Backend requested);
// True when DISPLAY or WAYLAND_DISPLAY is set (non-empty).
bool display_available();

// One main-loop turn of events: the window system's, then an
// activate_request when another start of this game asked for us.
std::vector<Event> poll_platform_events(Platform& platform);

std::unique_ptr<Platform> make_headless_platform(const PlatformOptions& options);
// Headless when chosen, when there is no display, or when SDL video fails
// to start; never nullptr.
std::unique_ptr<Platform> make_platform(const PlatformOptions& options);

}  // namespace kivra::platform
