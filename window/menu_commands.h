#pragma once
// The menu commands: set (62), show a popup (63), delete (64) and read (65)
// menu items, and the notification icon (100); the frame stage that shows a
// pending popup and delivers the choice; building the menu bar for the
// window command. Choices reach scripts with all 32 bits of the item's id
// (the last menu command); popups open at the pointer's position in the
// window, taken when the popup was asked for.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "window/menu_build.h"
#include "window/menu_presenter.h"
#include "window/menu_tree.h"

namespace kivra::vm {
class Vm;
}

namespace kivra::window {

inline constexpr int kMsgNoOrderKey = 100240;  // (command name)
inline constexpr int kMsgNoCaption = 100260;   // (command name, path)

// The notification-area icon (window/tray_notification_icon.h). Where the
// desktop has none (or the context's icon is null) the command keeps only
// the tooltip, the size check of the layer and the icon's menu set.
class NotificationIcon {
public:
  virtual ~NotificationIcon() = default;
  // Adds or changes the icon; an empty layer path: the program's icon.
  virtual void show(const std::string& tooltip_cp932, std::string_view icon_layer_path) = 0;
  virtual void remove() = 0;
};

struct MenuContext {
  explicit MenuContext(MenuTree& t) : tree(t) {}
  MenuContext(const MenuContext&) = delete;
  MenuContext& operator=(const MenuContext&) = delete;

  MenuTree& tree;
  std::array<BuiltMenuSet, kMenuSetCount> sets;
  std::uint8_t pending = 0;  // the set whose popup is to be shown; 0 none
  MenuPoint pending_at;
  std::string tooltip;       // kept for later adds and changes of the icon

  MenuPresenter* presenter = nullptr;  // null: nothing shown, nothing chosen
  NotificationIcon* icon = nullptr;    // null: no notification icon
  std::function<std::string_view()> base_path;              // the menu base path ("M0")
  std::function<std::optional<MenuPoint>()> pointer;        // in the window's client area
  // The size of the layer a script path names; nullopt when there is none.
  std::function<std::optional<std::pair<int, int>>(std::string_view path)> layer_size;
  std::function<void(std::int64_t command)> deliver;        // the last menu command
  std::function<void(std::string_view cp932_text)> show_message;
};

void install_menu_commands(vm::Vm& vm, MenuContext& context);

// Makes a popup set pending at a point (the icon's clicks use set 2).
void request_popup(MenuContext& context, MenuSetId set, MenuPoint at);
// The frame stage: shows the pending popup, if any, and delivers the choice
// (0 for none). True when a popup was shown.
bool run_pending_popup(MenuContext& context);
// Builds the menu bar from a group path of the menu tree (against the base
// path) and hands it to the presenter; false when the group is missing.
bool build_menu_bar(MenuContext& context, std::string_view group_path);

}  // namespace kivra::window
