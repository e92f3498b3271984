#pragma once
// The notification-icon command's icon over the desktop's notification
// area (platform/tray_icon.h): the tooltip and the 16 x 16 layer's picture
// go to the desktop, the popup menu is menu set 2 as built last (the hidden
// top item's submenu), and what the player does is handed on each frame:
// a chosen item's id, or 0 when the menu closed without a choice, becomes
// the last menu command as a popup's choice does; a left click brings the
// game forward.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/tray_icon.h"
#include "window/menu_commands.h"

namespace kivra::window {

// The popup menu of a built set, in UTF-8 (empty when nothing is built).
std::vector<platform::TrayMenuItem> tray_menu(const BuiltMenuSet& set);

class TrayNotificationIcon final : public NotificationIcon {
public:
  TrayNotificationIcon(platform::TrayIcon& tray, MenuContext& context);
  // Takes the icon off the desktop: it does not outlive the game.
  ~TrayNotificationIcon() override;
  TrayNotificationIcon(const TrayNotificationIcon&) = delete;
  TrayNotificationIcon& operator=(const TrayNotificationIcon&) = delete;

  void show(const std::string& tooltip_cp932, std::string_view icon_layer_path) override;
  void remove() override;
  // Hands on what the player did since the last call.
  void poll();

  // 16 x 16 BGRA rows of a layer (empty when there is none).
  std::function<std::vector<std::uint8_t>(std::string_view path)> layer_pixels;
  std::function<void()> bring_forward;

private:
  platform::TrayIcon& tray_;
  MenuContext& ctx_;
  bool shown_ = false;
};

}  // namespace kivra::window
