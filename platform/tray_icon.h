#pragma once
// The notification-area icon: shown with a tooltip and either the program's
// icon or a 16 x 16 picture, and a popup menu the player opens from it
// (right click). The menu is asked for when it opens, so it is always the
// one built last. What the player did comes back from poll(): a chosen
// item's id (0 when the menu closed without a choice) or a left click,
// which brings the game forward. Texts are UTF-8 and only ever plain text.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kivra::platform {

struct TrayMenuItem {
  std::string label;  // UTF-8; empty with separator
  bool separator = false, enabled = true, checked = false;
  std::uint32_t id = 0;
  std::vector<TrayMenuItem> children;  // a submenu when not empty
};

struct TrayEvent {
  enum class Kind { chosen, activated };
  Kind kind = Kind::chosen;
  std::uint32_t id = 0;  // chosen: the item's id, 0 for none
};

class TrayIcon {
public:
  virtual ~TrayIcon() = default;
  // False when this desktop shows no such icon (every call does nothing).
  virtual bool available() const = 0;
  // Adds or changes the icon; `pixels` are 16 x 16 BGRA rows, or empty for
  // the program's icon.
  virtual void show(const std::string& tooltip, const std::vector<std::uint8_t>& pixels) = 0;
  virtual void remove() = 0;
  // Gives the menu when the player opens it (empty: no menu).
  virtual void set_menu_source(std::function<std::vector<TrayMenuItem>()> source) = 0;
  // What happened since the last call (and lets the desktop's loop run).
  virtual std::vector<TrayEvent> poll() = 0;
  // Scripted input (--input-script): the player opens the menu and chooses
  // (chosen), or left-clicks (activated). False where nothing can be scripted.
  virtual bool post_scripted(const TrayEvent& event) {
    (void)event;
    return false;
  }
};

// Without a display: what would be shown is kept for tests; a scripted
// right click opens the menu, which answers the scripted choice.
class HeadlessTrayIcon final : public TrayIcon {
public:
  bool available() const override { return true; }
  void show(const std::string& tooltip, const std::vector<std::uint8_t>& pixels) override {
    shown = true;
    this->tooltip = tooltip;
    this->pixels = pixels;
    ++shows;
  }
  void remove() override { shown = false; }
  void set_menu_source(std::function<std::vector<TrayMenuItem>()> source) override { source_ = std::move(source); }
  std::vector<TrayEvent> poll() override { return std::exchange(events_, {}); }

  // The player: a right click opens the menu (kept in `menu`) and chooses
  // `id` (0: closes it); a left click activates.
  void right_click(std::uint32_t id) {
    if (!shown) return;
    menu = source_ ? source_() : std::vector<TrayMenuItem>{};
    if (!menu.empty()) events_.push_back({TrayEvent::Kind::chosen, id});
  }
  void left_click() {
    if (shown) events_.push_back({TrayEvent::Kind::activated, 0});
  }
  bool post_scripted(const TrayEvent& event) override {
    event.kind == TrayEvent::Kind::chosen ? right_click(event.id) : left_click();
    return true;
  }

  bool shown = false;
  int shows = 0;
  std::string tooltip;
  std::vector<std::uint8_t> pixels;
  std::vector<TrayMenuItem> menu;  // as last opened

private:
  std::function<std::vector<TrayMenuItem>()> source_;
  std::vector<TrayEvent> events_;
};

// A desktop without a notification area.
class NoTrayIcon final : public TrayIcon {
public:
  bool available() const override { return false; }
  void show(const std::string&, const std::vector<std::uint8_t>&) override {}
  void remove() override {}
  void set_menu_source(std::function<std::vector<TrayMenuItem>()>) override {}
  std::vector<TrayEvent> poll() override { return {}; }
};

}  // namespace kivra::platform
