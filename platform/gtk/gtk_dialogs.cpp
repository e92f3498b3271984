#include "platform/gtk/gtk_dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/cp932.h"
#include "platform/gtk/gtk_library.h"
#include "platform/gtk/gtk_message_box.h"

namespace kivra::platform {
namespace {

using gtk::as;
using gtk::Gtk;

// Keeps the entry's text within code page 932: what is typed or pasted
// loses the characters code page 932 lacks (and control characters), and
// stops where the text would pass the byte limit.
struct EntryFilter {
  Gtk* gtk = nullptr;
  std::size_t max_bytes = 0;
  bool inserting = false;  // our own insertion of what was let through

  static void on_insert(GtkEditable* editable, const gchar* text, gint length, gint* position, gpointer self) {
    auto* f = static_cast<EntryFilter*>(self);
    if (f->inserting) return;
    const std::string typed(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    const char* now = f->gtk->gtk_entry_get_text(reinterpret_cast<GtkEntry*>(editable));
    std::size_t bytes = cp932::from_utf8(now ? now : "").value_or(std::string()).size();
    std::string allowed;
    for (std::size_t i = 0; i < typed.size();) {
      const auto b = static_cast<unsigned char>(typed[i]);
      const std::size_t n = std::min<std::size_t>(b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4, typed.size() - i);
      const std::string_view ch(typed.data() + i, n);
      i += n;
      const std::optional<std::string> sj = cp932::from_utf8(ch);
      if (!sj || sj->empty() || static_cast<unsigned char>((*sj)[0]) < 0x20) continue;
      if (bytes + sj->size() > f->max_bytes) break;
      bytes += sj->size();
      allowed += ch;
    }
    if (allowed == typed) return;  // GTK inserts it as it is
    f->gtk->g_signal_stop_emission_by_name(editable, "insert-text");
    if (allowed.empty()) return;
    f->inserting = true;
    f->gtk->gtk_editable_insert_text(editable, allowed.c_str(), static_cast<gint>(allowed.size()), position);
    f->inserting = false;
  }
};

class GtkDialogs final : public Dialogs {
public:
  explicit GtkDialogs(std::shared_ptr<Gtk> gtk) : gtk_(std::move(gtk)) {}
  bool available() const override { return gtk_->ready(); }

  std::optional<std::string> input_text(const TextInputRequest& request) override {
    Gtk& g = *gtk_;
    if (!g.ready()) return std::nullopt;
    GtkWidget* d = g.gtk_dialog_new();
    if (!d) return std::nullopt;
    g.gtk_window_set_title(as<GtkWindow>(d), request.caption.c_str());
    g.gtk_window_set_deletable(as<GtkWindow>(d), FALSE);  // no close, no cancel
    g.gtk_window_set_keep_above(as<GtkWindow>(d), TRUE);
    g.gtk_window_set_position(as<GtkWindow>(d), GTK_WIN_POS_CENTER);
    GtkWidget* area = g.gtk_dialog_get_content_area(as<GtkDialog>(d));
    GtkWidget* label = g.gtk_label_new(request.prompt.c_str());  // plain text
    GtkWidget* entry = g.gtk_entry_new();
    g.gtk_entry_set_text(as<GtkEntry>(entry), request.initial.c_str());
    if (request.max_chars > 0) g.gtk_entry_set_max_length(as<GtkEntry>(entry), request.max_chars);
    EntryFilter filter{&g, request.max_cp932_bytes};
    if (request.max_cp932_bytes > 0)
      g.g_signal_connect_data(entry, "insert-text", reinterpret_cast<GCallback>(&EntryFilter::on_insert), &filter,
                              nullptr, GConnectFlags{});
    g.gtk_entry_set_activates_default(as<GtkEntry>(entry), TRUE);
    g.gtk_box_pack_start(as<GtkBox>(area), label, TRUE, TRUE, 6);
    g.gtk_box_pack_start(as<GtkBox>(area), entry, TRUE, TRUE, 6);
    g.gtk_dialog_add_button(as<GtkDialog>(d), "OK", GTK_RESPONSE_OK);
    g.gtk_dialog_set_default_response(as<GtkDialog>(d), GTK_RESPONSE_OK);
    g.gtk_widget_show_all(d);
    g.gtk_widget_grab_focus(entry);
    // Focusing selects the whole text; the caret goes after it instead, so
    // typing adds to the initial text rather than replacing it.
    g.gtk_editable_set_position(as<GtkEditable>(entry), -1);
    // Escape and closing are ignored: only OK ends the dialog.
    while (g.gtk_dialog_run(as<GtkDialog>(d)) != GTK_RESPONSE_OK) {
    }
    std::string text = g.gtk_entry_get_text(as<GtkEntry>(entry));
    g.gtk_widget_destroy(d);
    g.settle();
    return text;
  }

  std::optional<std::string> choose_file(const FileChooserRequest& request) override {
    Gtk& g = *gtk_;
    if (!g.ready()) return std::nullopt;
    const bool save = request.kind == FileChooserRequest::Kind::save_file;
    GtkWidget* d = g.gtk_file_chooser_dialog_new(
        request.title.c_str(), nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
        "キャンセル", GTK_RESPONSE_CANCEL, save ? "保存" : "選択", GTK_RESPONSE_ACCEPT, static_cast<char*>(nullptr));
    if (!d) return std::nullopt;
    GtkFileChooser* chooser = as<GtkFileChooser>(d);
    if (save) {
      g.gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      if (!request.pattern.empty()) {
        GtkFileFilter* f = g.gtk_file_filter_new();
        g.gtk_file_filter_set_name(f, request.filter_name.c_str());
        g.gtk_file_filter_add_pattern(f, request.pattern.c_str());
        g.gtk_file_chooser_add_filter(chooser, f);
      }
      if (request.initial.find('/') != std::string::npos)
        g.gtk_file_chooser_set_filename(chooser, request.initial.c_str());
      else if (!request.initial.empty())
        g.gtk_file_chooser_set_current_name(chooser, request.initial.c_str());
    } else if (!request.initial.empty()) {
      g.gtk_file_chooser_set_current_folder(chooser, request.initial.c_str());
    }
    std::optional<std::string> answer;
    if (g.gtk_dialog_run(as<GtkDialog>(d)) == GTK_RESPONSE_ACCEPT) {
      if (char* name = g.gtk_file_chooser_get_filename(chooser)) {
        answer = name;
        g.g_free(name);
      }
    }
    g.gtk_widget_destroy(d);
    g.settle();
    return answer;
  }

private:
  std::shared_ptr<Gtk> gtk_;
};

}  // namespace

GtkServices open_gtk_dialogs(std::unique_ptr<MessageBoxes> fallback) {
  const char* choice = std::getenv("KIVRA_DIALOGS");
  if (choice && std::strcmp(choice, "sdl") == 0) return {};
  auto gtk = std::make_shared<Gtk>();
  GtkServices s;
  s.dialogs = std::make_unique<GtkDialogs>(gtk);
  s.boxes = gtk::make_gtk_message_boxes(gtk, std::move(fallback));
  return s;
}

}  // namespace kivra::platform
