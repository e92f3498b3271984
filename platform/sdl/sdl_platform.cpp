#include <iostream>

#include "platform/platform.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/sdl/sdl_clipboard.h"
#include "platform/sdl/sdl_message_box.h"
#include "platform/sdl/sdl_window.h"

namespace kivra::platform {

std::unique_ptr<Platform> make_platform(const PlatformOptions& options) {
  Backend backend = backend_from_environment(options.backend);
  if (backend == Backend::headless) return make_headless_platform(options);
  if (backend == Backend::automatic && !display_available()) return make_headless_platform(options);
  auto windows = SdlWindowSystem::open();
  if (!windows) {
    if (backend == Backend::sdl) std::cerr << "kivra: no display could be opened; running headless\n";
    return make_headless_platform(options);
  }
  auto p = make_headless_platform(options);
  p->backend_name = "sdl";
  p->capabilities = PlatformCapabilities{.real_window = true, .native_message_boxes = true};
  // Boxes are GTK's where GTK loads and opens the display (Japanese text
  // through the desktop's fonts), else zenity's, else SDL's. GTK also
  // serves the input dialog and the choosers; without GTK there are none,
  // and the engine draws its own input box.
  GtkServices gtk = open_gtk_dialogs(std::make_unique<SdlMessageBoxes>());
  if (gtk.boxes)
    p->message_boxes = std::move(gtk.boxes);
  else
    p->message_boxes = std::make_unique<SdlMessageBoxes>();
  if (gtk.dialogs)
    p->dialogs = std::move(gtk.dialogs);
  else
    p->dialogs = std::make_unique<NoDialogs>();
  p->clipboard = std::make_unique<SdlClipboard>();
  p->tray = open_gtk_tray_icon();
  p->audio = make_sdl_audio_device();
  p->windows = std::move(windows);
  return p;
}

}  // namespace kivra::platform
