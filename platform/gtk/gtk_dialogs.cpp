#include "platform/gtk/gtk_dialogs.h"

#include <dlfcn.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/cp932.h"

namespace kivra::platform {
namespace {

// The GTK entry points used, resolved from libgtk-3.so.0 (and the GLib
// libraries it brings). Casts replace GTK's type-checking macros, which
// would need the library at link time.
#define KIVRA_GTK_FUNCTIONS(X)                                                                          \
  X(gtk_init_check) X(gtk_events_pending) X(gtk_main_iteration) X(gtk_widget_destroy)                   \
  X(gtk_widget_show_all) X(gtk_widget_grab_focus) X(gtk_window_set_title) X(gtk_window_set_deletable)    \
  X(gtk_window_set_keep_above) X(gtk_window_set_position) X(gtk_window_present) X(gtk_dialog_new)       \
  X(gtk_dialog_run) X(gtk_dialog_add_button) X(gtk_dialog_set_default_response)                         \
  X(gtk_dialog_get_content_area) X(gtk_message_dialog_new) X(gtk_label_new) X(gtk_entry_new)            \
  X(gtk_entry_set_text) X(gtk_entry_get_text) X(gtk_entry_set_max_length)                               \
  X(gtk_entry_set_activates_default) X(gtk_box_pack_start) X(gtk_file_chooser_dialog_new)               \
  X(gtk_file_chooser_set_current_name) X(gtk_file_chooser_set_current_folder)                           \
  X(gtk_file_chooser_set_filename) X(gtk_file_chooser_get_filename)                                     \
  X(gtk_file_chooser_set_do_overwrite_confirmation) X(gtk_file_chooser_add_filter) X(gtk_file_filter_new) \
  X(gtk_file_filter_set_name) X(gtk_file_filter_add_pattern) X(gtk_editable_set_position)                    \
  X(gtk_editable_insert_text) X(g_signal_connect_data) X(g_signal_stop_emission_by_name) X(g_free)

struct Gtk {
  void* handle = nullptr;
#define KIVRA_GTK_MEMBER(f) decltype(&::f) f = nullptr;
  KIVRA_GTK_FUNCTIONS(KIVRA_GTK_MEMBER)
#undef KIVRA_GTK_MEMBER

  // Loads and initialises GTK on first use, so runs that never show a
  // dialog never pay for (or keep allocations of) GTK; false when absent.
  bool ready() {
    if (!tried_) {
      tried_ = true;
      loaded_ = load();
    }
    return loaded_;
  }

  bool load() {
    handle = ::dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
#define KIVRA_GTK_RESOLVE(f)                                           \
  f = reinterpret_cast<decltype(f)>(::dlsym(handle, #f));              \
  if (!f) return false;
    KIVRA_GTK_FUNCTIONS(KIVRA_GTK_RESOLVE)
#undef KIVRA_GTK_RESOLVE
    return gtk_init_check(nullptr, nullptr) != 0;
  }

  bool tried_ = false, loaded_ = false;

  // Lets GTK finish closing a destroyed dialog before the game goes on.
  void settle() {
    while (gtk_events_pending()) gtk_main_iteration();
  }
};

template <class T>
T* as(GtkWidget* w) {
  return reinterpret_cast<T*>(w);
}

std::string plain(std::string text) {
  std::erase(text, '\r');
  return text;
}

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

GtkMessageType message_type(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::information: return GTK_MESSAGE_INFO;
    case MessageIcon::question: return GTK_MESSAGE_QUESTION;
    case MessageIcon::warning: return GTK_MESSAGE_WARNING;
    case MessageIcon::error: return GTK_MESSAGE_ERROR;
    case MessageIcon::none: break;
  }
  return GTK_MESSAGE_OTHER;
}

class GtkMessageBoxes final : public MessageBoxes {
public:
  GtkMessageBoxes(std::shared_ptr<Gtk> gtk, std::unique_ptr<MessageBoxes> fallback)
      : gtk_(std::move(gtk)), fallback_(std::move(fallback)) {}

  int show(const MessageBoxRequest& request) override {
    Gtk& g = *gtk_;
    if (!g.ready()) return fallback_ ? fallback_->show(request) : default_answer(request);
    const std::string text = plain(cp932::to_utf8_lossy(request.text));
    // "%s": the text is an argument, never a format or markup.
    GtkWidget* d = g.gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(request.icon), GTK_BUTTONS_NONE,
                                            "%s", text.c_str());
    if (!d) return fallback_ ? fallback_->show(request) : default_answer(request);
    g.gtk_window_set_title(as<GtkWindow>(d), cp932::to_utf8_lossy(request.caption).c_str());
    const std::vector<int> ids = button_ids(request);
    const std::vector<std::string> labels = button_labels_utf8(request);
    for (std::size_t i = 0; i < ids.size(); ++i) g.gtk_dialog_add_button(as<GtkDialog>(d), labels[i].c_str(), ids[i]);
    g.gtk_dialog_set_default_response(as<GtkDialog>(d), default_answer(request));
    const bool may_close = closable(request);
    g.gtk_window_set_deletable(as<GtkWindow>(d), may_close);
    g.gtk_window_set_keep_above(as<GtkWindow>(d), TRUE);
    g.gtk_window_set_position(as<GtkWindow>(d), GTK_WIN_POS_CENTER);
    int answer = 0;
    while (answer == 0) {
      const int r = g.gtk_dialog_run(as<GtkDialog>(d));
      if (r > 0) {
        answer = r;
      } else if (may_close) {  // Escape or the window's close button
        answer = closed_answer(request);
      }
    }
    g.gtk_widget_destroy(d);
    g.settle();
    return answer;
  }

private:
  std::shared_ptr<Gtk> gtk_;
  std::unique_ptr<MessageBoxes> fallback_;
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
  s.boxes = std::make_unique<GtkMessageBoxes>(gtk, std::move(fallback));
  return s;
}

}  // namespace kivra::platform
