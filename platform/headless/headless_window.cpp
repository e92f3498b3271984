#include "platform/headless/headless_window.h"

#include <algorithm>

namespace kivra::platform {

// A window created visible also starts focused; neither state posts an event or is recorded as a
// call.
HeadlessWindow::HeadlessWindow(HeadlessWindowSystem& system, std::uint32_t id,
                               const WindowOptions& options)
    : system_(system), id_(id), title_(options.title), size_{options.width, options.height},
      visible_(options.visible), focused_(options.visible) {}

HeadlessWindow::~HeadlessWindow() { system_.forget(this); }

void HeadlessWindow::show() {
  calls_.push_back("show");
  // Events depend on the old state, so they are posted before the fields change; a second show is
  // recorded but posts nothing.
  if (!visible_) echo(EventType::shown);
  if (!focused_) echo(EventType::focus_gained);
  visible_ = true;
  focused_ = true;
}

void HeadlessWindow::hide() {
  calls_.push_back("hide");
  if (visible_) echo(EventType::hidden);
  if (focused_) echo(EventType::focus_lost);
  visible_ = false;
  focused_ = false;
}

void HeadlessWindow::set_title(std::string_view cp932_title) {
  calls_.push_back("title");
  title_ = std::string(cp932_title);
}

void HeadlessWindow::set_size(int width, int height) {
  calls_.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
  if (size_ != Size{width, height}) echo(EventType::resized, width, height);
  size_ = {width, height};
}

void HeadlessWindow::set_position(int x, int y) {
  // Unlike a size change, a move posts no event.
  calls_.push_back("position " + std::to_string(x) + "," + std::to_string(y));
  x_ = x;
  y_ = y;
}

void HeadlessWindow::set_full_screen(bool on) {
  calls_.push_back(on ? "full screen" : "windowed");
  if (!on) system_.current_mode_ = system_.desktop_mode();
  if (on == full_screen_) return;
  // As a desktop does: the client area covers the display, and comes back.
  cover(on ? Size{system_.desktop().width, system_.desktop().height} : windowed_size_);
  full_screen_ = on;
}

std::vector<DisplayMode> HeadlessWindow::display_modes() const { return system_.display_modes(); }

bool HeadlessWindow::set_full_screen_mode(const DisplayMode& mode) {
  calls_.push_back("full screen mode " + std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x" +
                   std::to_string(mode.bits_per_pixel) + "@" + std::to_string(mode.refresh_rate));
  const auto& listed = system_.modes_;
  if (std::find(listed.begin(), listed.end(), mode) == listed.end()) return false;
  if (system_.refusals_ > 0) {
    --system_.refusals_;
    return false;
  }
  system_.current_mode_ = mode;
  cover({mode.width, mode.height});
  full_screen_ = true;
  return true;
}

void HeadlessWindow::cover(Size target) {
  if (!full_screen_) windowed_size_ = size_;
  if (target != size_) echo(EventType::resized, target.width, target.height);
  size_ = target;
}

void HeadlessWindow::minimise() {
  calls_.push_back("minimise");
  if (!minimised_) echo(EventType::minimised);
  if (focused_) echo(EventType::focus_lost);
  // maximised_ is left alone, so a window can be both; restore then clears both with a single
  // event.
  minimised_ = true;
  focused_ = false;
}

void HeadlessWindow::maximise() {
  calls_.push_back("maximise");
  if (!maximised_) echo(EventType::maximised);
  maximised_ = true;
  minimised_ = false;
}

void HeadlessWindow::restore() {
  calls_.push_back("restore");
  if (minimised_ || maximised_) echo(EventType::restored);
  minimised_ = false;
  maximised_ = false;
}

void HeadlessWindow::set_stacking(Stacking stacking, Window* main) {
  static const char* const names[] = {"normal", "topmost", "bottom", "above"};
  std::string call = std::string("stacking ") + names[static_cast<int>(stacking)];
  if (stacking == Stacking::above_main && main) call += " " + std::to_string(main->id());
  calls_.push_back(call);
}

void HeadlessWindow::flash(Flash how, int count) {
  static const char* const names[] = {"stop", "briefly", "until focused"};
  std::string call = std::string("flash ") + names[static_cast<int>(how)];
  if (how == Flash::briefly) call += " " + std::to_string(count);
  calls_.push_back(call);
}

void HeadlessWindow::set_drag_area(DragTest inside) {
  calls_.push_back(inside ? "drag area" : "no drag area");
  drag_test_ = std::move(inside);
}

bool HeadlessWindow::set_shape(const std::vector<std::uint8_t>& inside, int width, int height) {
  const bool whole = inside.empty() || width < 1 || height < 1;
  shape_ = whole ? std::vector<std::uint8_t>{} : inside;
  shape_size_ = whole ? Size{} : Size{width, height};
  calls_.push_back(whole ? "no shape" : "shape " + std::to_string(width) + "x" + std::to_string(height));
  return true;
}

void HeadlessWindow::raise() {
  calls_.push_back("raise");
  if (minimised_) echo(EventType::restored);
  if (!focused_) echo(EventType::focus_gained);
  minimised_ = false;
  focused_ = true;
}

// post_event locks the system's mutex, which is not recursive, so this must not run while that
// mutex is held.
void HeadlessWindow::echo(EventType type, int width, int height) {
  Event e;
  e.type = type;
  e.window = id_;
  e.width = width;
  e.height = height;
  system_.post_event(std::move(e));
}

// Sets fields directly instead of calling show, hide and the like, which would record calls and
// could post further events. Focus changes only through its own events, so a scripted minimised
// event alone leaves the window focused.
void HeadlessWindow::apply(const Event& event) {
  switch (event.type) {
    case EventType::resized: size_ = {event.width, event.height}; break;
    case EventType::moved: x_ = event.x; y_ = event.y; break;
    case EventType::focus_gained: focused_ = true; break;
    case EventType::focus_lost: focused_ = false; break;
    case EventType::minimised: minimised_ = true; break;
    case EventType::maximised: maximised_ = true; minimised_ = false; break;
    case EventType::restored: minimised_ = false; maximised_ = false; break;
    case EventType::shown: visible_ = true; break;
    case EventType::hidden: visible_ = false; break;
    default: break;
  }
}

HeadlessWindowSystem::HeadlessWindowSystem(DesktopMetrics desktop)
    : desktop_(desktop), modes_{desktop_mode()}, current_mode_(desktop_mode()) {}

DisplayMode HeadlessWindowSystem::desktop_mode() const {
  return {desktop_.width, desktop_.height, desktop_.bits_per_pixel, desktop_.refresh_rate};
}


DesktopMetrics HeadlessWindowSystem::fixed_desktop() {
  DesktopMetrics d;
  d.width = 1920;
  d.height = 1080;
  d.bits_per_pixel = 32;
  d.refresh_rate = 60;
  d.work_width = 1920;
  d.work_height = 1080;
  return d;
}

std::unique_ptr<Window> HeadlessWindowSystem::create_window(const WindowOptions& options) {
  if (fail_create_) return nullptr;
  // Ids start at 1, which keeps 0 free to mean the first open window in scripted events.
  auto window = std::make_unique<HeadlessWindow>(*this, next_id_++, options);
  std::lock_guard lock(mutex_);
  windows_.push_back(window.get());
  return window;
}

void HeadlessWindowSystem::forget(HeadlessWindow* window) {
  std::lock_guard lock(mutex_);
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

HeadlessWindow* HeadlessWindowSystem::window(std::uint32_t id) const {
  std::lock_guard lock(mutex_);
  for (auto* w : windows_)
    if (w->id() == id) return w;
  return nullptr;
}

// Windows are appended on creation, so the front is the oldest one still open. The pointer is good
// only while its owner keeps the window.
HeadlessWindow* HeadlessWindowSystem::first_window() const {
  std::lock_guard lock(mutex_);
  return windows_.empty() ? nullptr : windows_.front();
}

void HeadlessWindowSystem::queue_events(std::vector<Event> batch) {
  std::lock_guard lock(mutex_);
  batches_.push_back(std::move(batch));
}

void HeadlessWindowSystem::post_event(Event event) {
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(event));
}

std::size_t HeadlessWindowSystem::pending_batches() const {
  std::lock_guard lock(mutex_);
  return batches_.size();
}

void HeadlessWindowSystem::track_input(const Event& event) {
  auto key = [&](bool down) {
    if (event.key >= 0 && event.key < 256) keys_[static_cast<std::size_t>(event.key)] = down ? 0x80 : 0;
  };
  auto button = [&](bool down) {
    if (event.button == 1) mouse_.left = down;
    if (event.button == 2) mouse_.right = down;
    if (event.button == 4) mouse_.middle = down;
    if (event.button == 5) mouse_.extra1 = down;
    if (event.button == 6) mouse_.extra2 = down;
  };
  switch (event.type) {
    case EventType::key_down: key(true); break;
    case EventType::key_up: key(false); break;
    case EventType::mouse_button_down: button(true); break;
    case EventType::mouse_button_up: button(false); break;
    default: break;
  }
  if (event.type == EventType::mouse_move || event.type == EventType::mouse_button_down ||
      event.type == EventType::mouse_button_up || event.type == EventType::touch) {
    mouse_.x = event.x;
    mouse_.y = event.y;
    mouse_.window = event.window;
  }
}

std::vector<Event> HeadlessWindowSystem::poll_events() {
  std::vector<Event> events;
  {
    std::lock_guard lock(mutex_);
    // An empty batch still uses up one poll, which lets a script express a turn without input.
    if (!batches_.empty()) {
      events = std::move(batches_.front());
      batches_.pop_front();
    }
    events.insert(events.end(), std::make_move_iterator(posted_.begin()),
                  std::make_move_iterator(posted_.end()));
    posted_.clear();
    // The address is filled in at poll time, so a batch queued before its window exists still
    // reaches it. Quit keeps window 0, as do events polled while no window is open.
    for (auto& e : events)
      if (e.window == 0 && !windows_.empty() && e.type != EventType::quit) e.window = windows_.front()->id();
  }
  // Runs after the lock is released because window() takes the same mutex.
  for (const auto& e : events) {
    track_input(e);
    if (auto* w = window(e.window)) w->apply(e);
  }
  return events;
}

std::array<std::uint8_t, 256> HeadlessWindowSystem::keyboard_state() { return keys_; }

MouseState HeadlessWindowSystem::mouse_state() { return mouse_; }

void HeadlessWindowSystem::warp_mouse(std::uint32_t window, int x, int y) {
  mouse_.window = window;
  mouse_.x = x;
  mouse_.y = y;
}

std::optional<std::array<int, 2>> HeadlessWindowSystem::desktop_mouse() {
  const HeadlessWindow* w = window(mouse_.window);
  return std::array<int, 2>{mouse_.x + (w ? w->x() : 0), mouse_.y + (w ? w->y() : 0)};
}

}  // namespace kivra::platform
