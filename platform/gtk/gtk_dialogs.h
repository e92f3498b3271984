#pragma once
// Message boxes, the text input dialog and the file choosers through GTK 3,
// which is loaded at run time when the first dialog is shown: where it is
// missing (or cannot open the display) the boxes go to the fallback given
// (zenity's or SDL's) and the other dialogs are not available. Only
// plain-text GTK calls are used, so script text is never taken as markup.
// Call from the main thread; each dialog runs GTK's loop until it closes.
// KIVRA_DIALOGS=sdl skips GTK.
#include <memory>

#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "platform/tray_icon.h"

namespace kivra::platform {

struct GtkServices {
  std::unique_ptr<Dialogs> dialogs;       // null when GTK was not built in or is turned off
  std::unique_ptr<MessageBoxes> boxes;    // the same
};

// `fallback` answers the boxes GTK cannot show.
GtkServices open_gtk_dialogs(std::unique_ptr<MessageBoxes> fallback);
// The notification-area icon through GtkStatusIcon, GTK loaded when the
// icon is first shown; never null (unavailable without GTK or a display,
// or with KIVRA_DIALOGS=sdl).
std::unique_ptr<TrayIcon> open_gtk_tray_icon();

}  // namespace kivra::platform
