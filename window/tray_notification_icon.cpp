#include "window/tray_notification_icon.h"

#include "base/cp932.h"

namespace kivra::window {
namespace {

std::vector<platform::TrayMenuItem> items_of(const BuiltMenuSet& set, int menu, int depth) {
  std::vector<platform::TrayMenuItem> out;
  if (menu < 0 || static_cast<std::size_t>(menu) >= set.menus.size() || depth > static_cast<int>(kMenusPerSet))
    return out;
  for (const BuiltMenuItem& b : set.menus[static_cast<std::size_t>(menu)].items) {
    platform::TrayMenuItem t;
    t.separator = b.separator;
    t.label = b.separator ? std::string() : cp932::to_utf8_lossy(b.caption);
    t.enabled = b.enabled && !b.separator;
    t.checked = b.checked;
    t.id = b.id;
    if (b.submenu >= 0) t.children = items_of(set, b.submenu, depth + 1);
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace

std::vector<platform::TrayMenuItem> tray_menu(const BuiltMenuSet& set) {
  if (set.empty()) return {};
  return items_of(set, set.popup_menu(), 0);
}

TrayNotificationIcon::TrayNotificationIcon(platform::TrayIcon& tray, MenuContext& context)
    : tray_(tray), ctx_(context) {
  tray_.set_menu_source([this] { return tray_menu(ctx_.sets[static_cast<std::size_t>(MenuSetId::notification)]); });
}

TrayNotificationIcon::~TrayNotificationIcon() {
  remove();
  tray_.set_menu_source(nullptr);
}

void TrayNotificationIcon::show(const std::string& tooltip_cp932, std::string_view icon_layer_path) {
  if (!tray_.available()) return;
  std::vector<std::uint8_t> pixels;
  if (!icon_layer_path.empty() && layer_pixels) pixels = layer_pixels(icon_layer_path);
  if (pixels.size() != 16 * 16 * 4) pixels.clear();
  tray_.show(cp932::to_utf8_lossy(tooltip_cp932), pixels);
  shown_ = true;
}

void TrayNotificationIcon::remove() {
  if (!shown_) return;
  tray_.remove();
  shown_ = false;
}

void TrayNotificationIcon::poll() {
  if (!shown_) return;
  for (const platform::TrayEvent& e : tray_.poll()) {
    if (e.kind == platform::TrayEvent::Kind::activated) {
      if (bring_forward) bring_forward();
    } else if (ctx_.deliver) {
      ctx_.deliver(static_cast<std::int64_t>(e.id));
    }
  }
}

}  // namespace kivra::window
