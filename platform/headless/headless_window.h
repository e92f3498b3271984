#pragma once
// The window system without a display: windows record what was asked of
// them and keep their surface in memory (the last presented frame); events are scripted as batches,
// one batch returned per poll_events call (one main-loop turn). Key and
// mouse state follow the scripted key and button events. As a desktop
// does, a window answers its own show, hide, size, minimise, maximise and
// restore with the matching event at the next poll. The display offers a
// scripted list of modes (by default only the desktop's own, as a virtual
// X server does) and changes to any of them unless told to refuse; leaving
// full screen gives back the desktop's. Stacking, flashes, the drag area
// and the shape are recorded (the drag test can be asked).
#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/surface_memory.h"
#include "platform/window.h"

namespace kivra::platform {

class HeadlessWindowSystem;

class HeadlessWindow final : public Window {
public:
  HeadlessWindow(HeadlessWindowSystem& system, std::uint32_t id, const WindowOptions& options);
  ~HeadlessWindow() override;

  std::uint32_t id() const override { return id_; }
  void show() override;
  void hide() override;
  bool visible() const override { return visible_; }
  void set_title(std::string_view cp932_title) override;
  void set_size(int width, int height) override;
  Size size() const override { return size_; }
  void set_position(int x, int y) override;
  std::array<int, 2> position() const override { return {x_, y_}; }
  void set_full_screen(bool on) override;
  std::vector<DisplayMode> display_modes() const override;
  bool set_full_screen_mode(const DisplayMode& mode) override;
  bool full_screen() const override { return full_screen_; }
  void set_resizable(bool resizable) override { calls_.push_back(resizable ? "resizable" : "fixed size"); }
  void minimise() override;
  void maximise() override;
  void restore() override;
  void raise() override;
  bool minimised() const override { return minimised_; }
  bool focused() const override { return focused_; }
  Surface surface(int width, int height) override { return surface_.at(width, height); }
  Surface current_surface() const override { return surface_.current(); }
  void present_surface() override {
    ++presents_;
    last_area_ = {0, 0, surface_.current().width, surface_.current().height};
  }
  void present_surface_area(int x, int y, int width, int height) override {
    ++presents_;
    last_area_ = {x, y, width, height};
  }
  // The rectangle the last present said changed: x, y, width, height.
  const std::array<int, 4>& last_present_area() const { return last_area_; }

  void set_stacking(Stacking stacking, Window* main) override;
  void flash(Flash how, int count) override;
  void set_drag_area(DragTest inside) override;
  bool set_shape(const std::vector<std::uint8_t>& inside, int width, int height) override;
  int display_index() const override { return display_index_; }
  void set_maximise_box(bool shown) override { calls_.push_back(shown ? "maximise box" : "no maximise box"); }
  // Whether a left press at the client point would start a drag.
  bool drags_at(int x, int y) const { return drag_test_ && drag_test_(x, y); }
  // The shape's mask (empty: the whole window) and its size.
  const std::vector<std::uint8_t>& shape() const { return shape_; }
  Size shape_size() const { return shape_size_; }
  void set_display_index(int index) { display_index_ = index; }

  // What a test inspects.
  const std::string& title() const { return title_; }  // code page 932
  int x() const { return x_; }
  int y() const { return y_; }
  bool maximised() const { return maximised_; }
  // Every call, in order: "show", "hide", "title", "size 800x600", "raise", ...
  const std::vector<std::string>& calls() const { return calls_; }
  // The surface, rows packed (width * 4 bytes each); empty before the first frame.
  const std::vector<std::uint8_t>& last_frame() const { return surface_.bytes(); }
  Size last_frame_size() const { return {surface_.current().width, surface_.current().height}; }
  std::uint64_t frames_presented() const { return presents_; }

  // Applied by the system when a scripted event for this window is polled.
  void apply(const Event& event);

private:
  void echo(EventType type, int width = 0, int height = 0);
  void cover(Size target);
  HeadlessWindowSystem& system_;
  std::uint32_t id_;
  std::string title_;
  Size size_;
  int x_ = 0, y_ = 0;
  bool visible_ = false, minimised_ = false, maximised_ = false, focused_ = false, full_screen_ = false;
  Size windowed_size_;
  std::vector<std::string> calls_;
  SurfaceMemory surface_;
  std::uint64_t presents_ = 0;
  std::array<int, 4> last_area_{};
  DragTest drag_test_;
  std::vector<std::uint8_t> shape_;
  Size shape_size_;
  int display_index_ = 0;
};

class HeadlessWindowSystem final : public WindowSystem {
public:
  explicit HeadlessWindowSystem(DesktopMetrics desktop = fixed_desktop());
  // 1920x1080, 32 bits, 60 Hz, work area the whole screen.
  static DesktopMetrics fixed_desktop();

  std::unique_ptr<Window> create_window(const WindowOptions& options) override;
  std::vector<Event> poll_events() override;
  std::array<std::uint8_t, 256> keyboard_state() override;
  MouseState mouse_state() override;
  // The window's position plus the pointer's client position.
  std::optional<std::array<int, 2>> desktop_mouse() override;
  void set_cursor_visible(bool visible) override { cursor_visible_ = visible; }
  void set_text_input(bool on) override { text_input_ = on; }
  void set_cursor_shape(int shape) override {
    cursor_shape_ = shape;
    cursor_image_.reset();
  }
  bool set_cursor_image(const CursorImage& image) override {
    if (refuse_cursor_images_) return false;
    cursor_image_ = image;
    return true;
  }
  void set_screen_saver_allowed(bool allowed) override { screen_saver_allowed_ = allowed; }
  bool screen_saver_allowed() const { return screen_saver_allowed_; }
  void warp_mouse(std::uint32_t window, int x, int y) override;
  DesktopMetrics desktop() override { return desktop_; }
  const std::vector<DisplayMode>& display_modes() const { return modes_; }
  bool script_display_modes(const std::vector<DisplayMode>& modes) override {
    set_display_modes(modes);
    return true;
  }
  bool script_display_mode_refusals(int count) override {
    refuse_display_modes(count);
    return true;
  }
  // Scripting the display: the modes it lists, how many of the next mode
  // changes it refuses, and the mode it is in (the desktop's unless a
  // window is full screen in another).
  void set_display_modes(std::vector<DisplayMode> modes) { modes_ = std::move(modes); }
  void refuse_display_modes(int count) { refusals_ = std::max(0, count); }
  const DisplayMode& current_display_mode() const { return current_mode_; }
  int open_joysticks() override { return static_cast<int>(joysticks_.size()); }
  JoystickState joystick(int index) override {
    return index >= 0 && static_cast<std::size_t>(index) < joysticks_.size() ? joysticks_[static_cast<std::size_t>(index)]
                                                                              : JoystickState{};
  }
  // Scripting: the joysticks there are and what they read.
  void set_joysticks(std::vector<JoystickState> joysticks) { joysticks_ = std::move(joysticks); }

  // Scripting. Each queued batch is returned by one poll_events call; an
  // event with window 0 is addressed to the first open window.
  void queue_events(std::vector<Event> batch);
  // Adds events to the batch the next poll returns (thread-safe).
  void post_event(Event event);
  bool post_scripted_event(const Event& event) override {
    post_event(event);
    return true;
  }
  std::size_t pending_batches() const;
  // Window creation fails while set (tests of the failure path).
  void fail_window_creation(bool fail) { fail_create_ = fail; }

  bool cursor_visible() const { return cursor_visible_; }
  bool text_input() const { return text_input_; }
  int cursor_shape() const { return cursor_shape_; }
  // The picture cursor in use; nothing while a system cursor is.
  const std::optional<CursorImage>& cursor_image() const { return cursor_image_; }
  // Picture cursors cannot be made while set (tests of the failure path).
  void refuse_cursor_images(bool refuse) { refuse_cursor_images_ = refuse; }
  HeadlessWindow* window(std::uint32_t id) const;
  HeadlessWindow* first_window() const;
  std::size_t open_windows() const { return windows_.size(); }

private:
  friend class HeadlessWindow;
  void forget(HeadlessWindow* window);
  DisplayMode desktop_mode() const;
  void track_input(const Event& event);

  DesktopMetrics desktop_;
  mutable std::mutex mutex_;
  std::deque<std::vector<Event>> batches_;
  std::vector<Event> posted_;
  std::vector<HeadlessWindow*> windows_;
  std::uint32_t next_id_ = 1;
  std::array<std::uint8_t, 256> keys_{};
  MouseState mouse_;
  bool cursor_visible_ = true;
  bool text_input_ = false;
  int cursor_shape_ = 0;
  std::optional<CursorImage> cursor_image_;
  bool refuse_cursor_images_ = false;
  bool screen_saver_allowed_ = true;
  std::vector<JoystickState> joysticks_;
  bool fail_create_ = false;
  std::vector<DisplayMode> modes_;
  DisplayMode current_mode_;
  int refusals_ = 0;
};

}  // namespace kivra::platform
