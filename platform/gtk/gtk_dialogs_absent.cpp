// Built when GTK 3's headers were not found: no GTK dialogs.
#include "platform/gtk/gtk_dialogs.h"

namespace kivra::platform {

GtkServices open_gtk_dialogs(std::unique_ptr<MessageBoxes>) { return {}; }

}  // namespace kivra::platform
