#include <cstdlib>
#include <cstring>

#include "platform/headless/headless_dialogs.h"
#include "platform/headless/headless_message_box.h"
#include "platform/headless/headless_window.h"
#include "platform/platform.h"

namespace kivra::platform {

namespace {
bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0];
}
}  // namespace

Backend backend_from_environment(Backend requested) {
  const char* v = std::getenv("KIVRA_PLATFORM");
  // Headless wins even over an explicit request for sdl, while sdl below settles only an automatic
  // choice.
  if (v && (std::strcmp(v, "headless") == 0 || std::strcmp(v, "null") == 0)) return Backend::headless;
  if (v && std::strcmp(v, "sdl") == 0 && requested == Backend::automatic) return Backend::sdl;
  return requested;
}

bool display_available() { return set("DISPLAY") || set("WAYLAND_DISPLAY"); }

std::vector<Event> poll_platform_events(Platform& platform) {
  std::vector<Event> events;
  if (platform.before_poll) platform.before_poll();
  if (platform.windows) events = platform.windows->poll_events();
  if (platform.instance && platform.instance->poll_activation()) {
    Event e;
    e.type = EventType::activate_request;
    events.push_back(e);
  }
  if (platform.after_poll) platform.after_poll(events);
  return events;
}

std::unique_ptr<Platform> make_headless_platform(const PlatformOptions& options) {
  auto p = std::make_unique<Platform>();
  p->backend_name = "headless";
  p->capabilities = PlatformCapabilities{.real_window = false, .native_message_boxes = false};
  if (options.fake_clock)
    p->clock = std::make_unique<FakeClock>(options.fake_clock_start);
  else
    p->clock = std::make_unique<SystemClock>();
  auto process = std::make_unique<PosixProcess>();
  if (!options.program_path.empty()) process->set_program_path(options.program_path);
  p->process = std::move(process);
  p->instance = std::make_unique<InstanceGuard>(options.lock_folder.empty() ? default_lock_folder()
                                                                            : options.lock_folder);
  p->message_boxes = std::make_unique<HeadlessMessageBoxes>(options.headless_output);
  p->dialogs = std::make_unique<HeadlessDialogs>(options.headless_output);
  p->clipboard = std::make_unique<MemoryClipboard>();
  p->tray = std::make_unique<HeadlessTrayIcon>();
  p->audio = std::make_unique<NullAudioDevice>();
  p->windows = std::make_unique<HeadlessWindowSystem>();
  return p;
}

}  // namespace kivra::platform
