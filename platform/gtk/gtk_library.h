#pragma once
// GTK 3 resolved at run time from libgtk-3.so.0 for the dialogs and the
// message boxes: loaded and initialised when the first one is shown, so runs
// that never show one never pay for GTK, and a machine without GTK (or a
// display GTK can open) simply reports it missing. Internal to platform/gtk.
#include <dlfcn.h>
#include <gtk/gtk.h>

#include <string>

namespace kivra::platform::gtk {

// Casts replace GTK's type-checking macros, which would need the library at
// link time.
#define KIVRA_GTK_FUNCTIONS(X)                                                                          \
  X(gtk_init_check) X(gtk_events_pending) X(gtk_main_iteration) X(gtk_widget_destroy)                   \
  X(gtk_widget_show_all) X(gtk_widget_grab_focus) X(gtk_window_set_title) X(gtk_window_set_deletable)    \
  X(gtk_window_set_keep_above) X(gtk_window_set_position) X(gtk_window_present) X(gtk_dialog_new)       \
  X(gtk_dialog_run) X(gtk_dialog_add_button) X(gtk_dialog_set_default_response)                         \
  X(gtk_dialog_get_widget_for_response)                                                                 \
  X(gtk_dialog_get_content_area) X(gtk_message_dialog_new) X(gtk_label_new) X(gtk_entry_new)            \
  X(gtk_entry_set_text) X(gtk_entry_get_text) X(gtk_entry_set_max_length)                               \
  X(gtk_entry_set_activates_default) X(gtk_box_pack_start) X(gtk_file_chooser_dialog_new)               \
  X(gtk_file_chooser_set_current_name) X(gtk_file_chooser_set_current_folder)                           \
  X(gtk_file_chooser_set_filename) X(gtk_file_chooser_get_filename)                                     \
  X(gtk_file_chooser_set_do_overwrite_confirmation) X(gtk_file_chooser_add_filter) X(gtk_file_filter_new) \
  X(gtk_file_filter_set_name) X(gtk_file_filter_add_pattern) X(gtk_editable_set_position)                    \
  X(gtk_editable_insert_text) X(g_signal_connect_data) X(g_signal_stop_emission_by_name) X(g_free)          \
  X(gtk_message_dialog_set_image) X(gtk_image_new_from_icon_name) X(gtk_widget_show)

// gtk_message_dialog_set_image is deprecated, yet GTK 3's message dialogs
// show no icon without it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

struct Gtk {
  void* handle = nullptr;
#define KIVRA_GTK_MEMBER(f) decltype(&::f) f = nullptr;
  KIVRA_GTK_FUNCTIONS(KIVRA_GTK_MEMBER)
#undef KIVRA_GTK_MEMBER

  // True once GTK is loaded and has opened the display; false for good
  // when either failed.
  bool ready() {
    if (!tried_) {
      tried_ = true;
      loaded_ = load();
    }
    return loaded_;
  }

  // Lets GTK finish closing a destroyed dialog before the game goes on.
  void settle() {
    while (gtk_events_pending()) gtk_main_iteration();
  }

private:
  bool load() {
    handle = ::dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
#define KIVRA_GTK_RESOLVE(f)                              \
  f = reinterpret_cast<decltype(f)>(::dlsym(handle, #f)); \
  if (!f) return false;
    KIVRA_GTK_FUNCTIONS(KIVRA_GTK_RESOLVE)
#undef KIVRA_GTK_RESOLVE
    return gtk_init_check(nullptr, nullptr) != 0;
  }

  bool tried_ = false, loaded_ = false;
};

#pragma GCC diagnostic pop

template <class T>
T* as(GtkWidget* w) {
  return reinterpret_cast<T*>(w);
}

// GTK shows text as given; a carriage return would show as a glyph.
inline std::string plain(std::string text) {
  std::erase(text, '\r');
  return text;
}

}  // namespace kivra::platform::gtk
