#pragma once
// Message boxes as GtkMessageDialog: the request's buttons in order, the
// default button focused (Return presses it, Tab moves to the next one),
// the icon as the dialog's message type, texts shown as plain text only.
// Escape and closing answer as closed_answer() says; a box that is not
// closable() stays open. Where GTK cannot load or open the display the
// fallback shows the box. Internal to platform/gtk: open_gtk_dialogs()
// hands it out.
#include <memory>

#include "platform/gtk/gtk_library.h"
#include "platform/message_box.h"

namespace kivra::platform::gtk {

std::unique_ptr<MessageBoxes> make_gtk_message_boxes(std::shared_ptr<Gtk> gtk, std::unique_ptr<MessageBoxes> fallback);

}  // namespace kivra::platform::gtk
