// The notification-area icon through GtkStatusIcon, with GTK resolved at
// run time as the dialogs are (gtk_dialogs.cpp): nothing is loaded until a
// script first shows the icon. GTK's loop runs in poll(), once a frame.
#include <dlfcn.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/gtk/gtk_dialogs.h"

// GtkStatusIcon is deprecated, yet it is GTK 3's only notification-area
// icon with the click events the icon needs.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace kivra::platform {
namespace {

#define KIVRA_TRAY_FUNCTIONS(X)                                                                           \
  X(gtk_init_check) X(gtk_events_pending) X(gtk_main_iteration_do) X(gtk_status_icon_new)                  \
  X(gtk_status_icon_set_from_icon_name) X(gtk_status_icon_set_from_pixbuf) X(gtk_status_icon_set_tooltip_text) \
  X(gtk_status_icon_set_visible) X(gtk_menu_new) X(gtk_menu_item_new_with_label)                          \
  X(gtk_check_menu_item_new_with_label) X(gtk_check_menu_item_set_active) X(gtk_separator_menu_item_new)   \
  X(gtk_menu_item_set_submenu) X(gtk_menu_shell_append) X(gtk_widget_set_sensitive) X(gtk_widget_show_all) \
  X(gtk_widget_destroy) X(gtk_menu_popup_at_pointer) X(g_signal_connect_data) X(g_object_unref)            \
  X(gdk_pixbuf_new_from_data)

struct TrayGtk {
#define KIVRA_TRAY_MEMBER(f) decltype(&::f) f = nullptr;
  KIVRA_TRAY_FUNCTIONS(KIVRA_TRAY_MEMBER)
#undef KIVRA_TRAY_MEMBER
  bool load() {
    void* handle = ::dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
#define KIVRA_TRAY_RESOLVE(f)                              \
  f = reinterpret_cast<decltype(f)>(::dlsym(handle, #f)); \
  if (!f) return false;
    KIVRA_TRAY_FUNCTIONS(KIVRA_TRAY_RESOLVE)
#undef KIVRA_TRAY_RESOLVE
    return gtk_init_check(nullptr, nullptr) != 0;
  }
};

class GtkTrayIcon final : public TrayIcon {
public:
  bool available() const override {
    if (!tried_) {
      tried_ = true;
      loaded_ = gtk_.load();
    }
    return loaded_;
  }

  void show(const std::string& tooltip, const std::vector<std::uint8_t>& pixels) override {
    if (!available()) return;
    if (!icon_) {
      icon_ = gtk_.gtk_status_icon_new();
      if (!icon_) return;
      gtk_.g_signal_connect_data(icon_, "popup-menu", reinterpret_cast<GCallback>(&on_popup), this, nullptr,
                                 GConnectFlags{});
      gtk_.g_signal_connect_data(icon_, "activate", reinterpret_cast<GCallback>(&on_activate), this, nullptr,
                                 GConnectFlags{});
    }
    if (pixels.size() == 16 * 16 * 4) {
      // GdkPixbuf wants RGBA; the pixbuf borrows rgba_, kept until the next show.
      rgba_.resize(pixels.size());
      for (std::size_t i = 0; i < pixels.size(); i += 4) {
        rgba_[i] = pixels[i + 2], rgba_[i + 1] = pixels[i + 1], rgba_[i + 2] = pixels[i], rgba_[i + 3] = pixels[i + 3];
      }
      GdkPixbuf* pb = gtk_.gdk_pixbuf_new_from_data(rgba_.data(), GDK_COLORSPACE_RGB, TRUE, 8, 16, 16, 64, nullptr,
                                                    nullptr);
      if (pb) {
        gtk_.gtk_status_icon_set_from_pixbuf(icon_, pb);
        gtk_.g_object_unref(pb);
      }
    } else {
      gtk_.gtk_status_icon_set_from_icon_name(icon_, "application-x-executable");
    }
    gtk_.gtk_status_icon_set_tooltip_text(icon_, tooltip.c_str());  // plain text, not markup
    gtk_.gtk_status_icon_set_visible(icon_, TRUE);
  }

  void remove() override {
    if (icon_) gtk_.gtk_status_icon_set_visible(icon_, FALSE);
  }

  void set_menu_source(std::function<std::vector<TrayMenuItem>()> source) override { source_ = std::move(source); }

  std::vector<TrayEvent> poll() override {
    if (!loaded_) return {};
    while (gtk_.gtk_events_pending()) gtk_.gtk_main_iteration_do(FALSE);
    if (menu_closed_) {
      // Closing the menu comes before its item's activation, within one turn.
      events_.push_back({TrayEvent::Kind::chosen, chosen_});
      menu_closed_ = false;
      chosen_ = 0;
    }
    return std::exchange(events_, {});
  }

  ~GtkTrayIcon() override {
    if (menu_) gtk_.gtk_widget_destroy(menu_);
    if (icon_) gtk_.g_object_unref(icon_);
  }

private:
  struct Choice {
    GtkTrayIcon* owner;
    std::uint32_t id;
  };

  static void on_activate(GtkStatusIcon*, gpointer self) {
    static_cast<GtkTrayIcon*>(self)->events_.push_back({TrayEvent::Kind::activated, 0});
  }
  static void on_popup(GtkStatusIcon*, guint, guint, gpointer self) { static_cast<GtkTrayIcon*>(self)->open_menu(); }
  static void on_item(GtkMenuItem*, gpointer choice) {
    auto* c = static_cast<Choice*>(choice);
    c->owner->chosen_ = c->id;
    c->owner->menu_closed_ = true;
  }
  static void on_closed(GtkMenuShell*, gpointer self) { static_cast<GtkTrayIcon*>(self)->menu_closed_ = true; }

  void fill(GtkWidget* menu, const std::vector<TrayMenuItem>& items) {
    for (const TrayMenuItem& t : items) {
      GtkWidget* w = t.separator ? gtk_.gtk_separator_menu_item_new()
                     : t.checked ? gtk_.gtk_check_menu_item_new_with_label(t.label.c_str())
                                 : gtk_.gtk_menu_item_new_with_label(t.label.c_str());
      if (t.checked && !t.separator) gtk_.gtk_check_menu_item_set_active(reinterpret_cast<GtkCheckMenuItem*>(w), TRUE);
      gtk_.gtk_widget_set_sensitive(w, t.enabled);
      if (!t.children.empty()) {
        GtkWidget* sub = gtk_.gtk_menu_new();
        fill(sub, t.children);
        gtk_.gtk_menu_item_set_submenu(reinterpret_cast<GtkMenuItem*>(w), sub);
      } else if (!t.separator) {
        choices_.push_back(std::make_unique<Choice>(Choice{this, t.id}));
        gtk_.g_signal_connect_data(w, "activate", reinterpret_cast<GCallback>(&on_item), choices_.back().get(), nullptr,
                                   GConnectFlags{});
      }
      gtk_.gtk_menu_shell_append(reinterpret_cast<GtkMenuShell*>(menu), w);
    }
  }

  void open_menu() {
    const std::vector<TrayMenuItem> items = source_ ? source_() : std::vector<TrayMenuItem>{};
    if (items.empty()) return;
    if (menu_) gtk_.gtk_widget_destroy(menu_);
    choices_.clear();
    menu_ = gtk_.gtk_menu_new();
    fill(menu_, items);
    gtk_.g_signal_connect_data(menu_, "deactivate", reinterpret_cast<GCallback>(&on_closed), this, nullptr,
                               GConnectFlags{});
    gtk_.gtk_widget_show_all(menu_);
    gtk_.gtk_menu_popup_at_pointer(reinterpret_cast<GtkMenu*>(menu_), nullptr);
  }

  mutable TrayGtk gtk_;
  mutable bool tried_ = false, loaded_ = false;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::vector<std::unique_ptr<Choice>> choices_;
  std::vector<std::uint8_t> rgba_;
  std::function<std::vector<TrayMenuItem>()> source_;
  std::vector<TrayEvent> events_;
  std::uint32_t chosen_ = 0;
  bool menu_closed_ = false;
};

}  // namespace

std::unique_ptr<TrayIcon> open_gtk_tray_icon() {
  const char* choice = std::getenv("KIVRA_DIALOGS");
  if (choice && std::strcmp(choice, "sdl") == 0) return std::make_unique<NoTrayIcon>();
  return std::make_unique<GtkTrayIcon>();
}

}  // namespace kivra::platform
