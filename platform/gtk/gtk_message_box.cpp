#include "platform/gtk/gtk_message_box.h"

#include <algorithm>
#include <iostream>
#include <optional>

#include "base/cp932.h"
#include "platform/gtk/gtk_access_keys.h"

namespace kivra::platform::gtk {
namespace {

// The desktop's icon of the kind, or nullptr for none.
const char* icon_name(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::information: return "dialog-information";
    case MessageIcon::question: return "dialog-question";
    case MessageIcon::warning: return "dialog-warning";
    case MessageIcon::error: return "dialog-error";
    case MessageIcon::none: break;
  }
  return nullptr;
}

GtkMessageType message_type(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::information: return GTK_MESSAGE_INFO;
    case MessageIcon::question: return GTK_MESSAGE_QUESTION;
    case MessageIcon::warning: return GTK_MESSAGE_WARNING;
    case MessageIcon::error: return GTK_MESSAGE_ERROR;
    case MessageIcon::none: break;
  }
  return GTK_MESSAGE_OTHER;  // no icon
}

class GtkMessageBoxes final : public MessageBoxes {
public:
  GtkMessageBoxes(std::shared_ptr<Gtk> gtk, std::unique_ptr<MessageBoxes> fallback)
      : gtk_(std::move(gtk)), fallback_(std::move(fallback)) {}

  int show(const MessageBoxRequest& request) override {
    Gtk& g = *gtk_;
    if (!g.ready()) return fall_back(request);
    const std::string text = plain(cp932::to_utf8_lossy(request.text));
    // "%s": the text is an argument, never a format, and never markup.
    GtkWidget* d = g.gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(request.icon), GTK_BUTTONS_NONE,
                                            "%s", text.c_str());
    if (!d) return fall_back(request);
    GtkWindow* window = as<GtkWindow>(d);
    GtkDialog* dialog = as<GtkDialog>(d);
    g.gtk_window_set_title(window, cp932::to_utf8_lossy(request.caption).c_str());
    // The message type alone only tells assistive tools; the icon is drawn
    // when it is set as the dialog's image.
    if (const char* name = icon_name(request.icon)) {
      GtkWidget* image = g.gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
      g.gtk_message_dialog_set_image(as<GtkMessageDialog>(d), image);
      g.gtk_widget_show(image);
    }
    const std::vector<int> ids = button_ids(request);
    const std::vector<std::string> labels = button_labels_utf8(request);
    for (std::size_t i = 0; i < ids.size(); ++i)
      g.gtk_dialog_add_button(dialog, gtk_access_key_label(labels[i]).c_str(), ids[i]);
    // The default button holds the focus, so Return presses it and Tab
    // moves on to the next button, as on the desktop the games come from.
    const int preferred = default_answer(request);
    g.gtk_dialog_set_default_response(dialog, preferred);
    if (GtkWidget* button = g.gtk_dialog_get_widget_for_response(dialog, preferred)) g.gtk_widget_grab_focus(button);
    const bool may_close = closable(request);
    g.gtk_window_set_deletable(window, may_close ? TRUE : FALSE);
    g.gtk_window_set_keep_above(window, TRUE);
    g.gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    std::optional<int> answer;
    while (!answer) {
      // Escape and the close button both end a run with GTK's own
      // response (GTK_RESPONSE_DELETE_EVENT); a box that may not close
      // simply runs again, still shown.
      const int r = g.gtk_dialog_run(dialog);
      if (std::find(ids.begin(), ids.end(), r) != ids.end())
        answer = r;
      else if (may_close)
        answer = closed_answer(request);
    }
    g.gtk_widget_destroy(d);
    g.settle();
    return *answer;
  }

private:
  int fall_back(const MessageBoxRequest& request) {
    if (fallback_) return fallback_->show(request);
    std::cerr << "[message box] " << cp932::to_utf8_lossy(request.caption) << "\n"
              << plain(cp932::to_utf8_lossy(request.text)) << "\n";
    return default_answer(request);
  }

  std::shared_ptr<Gtk> gtk_;
  std::unique_ptr<MessageBoxes> fallback_;
};

}  // namespace

std::unique_ptr<MessageBoxes> make_gtk_message_boxes(std::shared_ptr<Gtk> gtk, std::unique_ptr<MessageBoxes> fallback) {
  return std::make_unique<GtkMessageBoxes>(std::move(gtk), std::move(fallback));
}

}  // namespace kivra::platform::gtk
