// Built when GTK 3's headers were not found: no GTK dialogs.
#include "platform/gtk/gtk_dialogs.h"

namespace kivra::platform {

GtkServices open_gtk_dialogs(std::unique_ptr<MessageBoxes>) { return {}; }

std::unique_ptr<TrayIcon> open_gtk_tray_icon() { return std::make_unique<NoTrayIcon>(); }

}  // namespace kivra::platform
