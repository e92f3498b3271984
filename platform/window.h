#pragma once
// Windows and their events. A WindowSystem opens windows and pumps the
// events of all of them once per main-loop turn; the engine never sees SDL.
// Keys are reported as Windows virtual-key codes, the numbering the engine's
// key indices use. Texts given to a window (titles) are code page 932.
// Frames go to the screen as BGRA pixel rows (blue, green, red, alpha bytes),
// drawn 1:1 into the client area. Each window keeps one such picture, its
// surface: the presenter draws straight into it, present_surface() shows
// it, and the screenshot reads it back, so a frame is held only once.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivra::platform {

enum class EventType {
  quit,              // the whole application is asked to end (SIGTERM, last window)
  close_request,     // the user asked to close `window`
  resized,           // client size is now width x height
  moved,             // top-left is now x, y
  focus_gained,
  focus_lost,
  minimised,
  restored,          // back from minimised or maximised
  maximised,
  shown,
  hidden,
  exposed,           // contents must be drawn again
  key_down,          // key = virtual-key code, repeat set for auto-repeat
  key_up,
  mouse_move,        // x, y client coordinates
  mouse_button_down, // button 1 left, 2 right, 4 middle (key index numbering), 5/6 extra
  mouse_button_up,
  mouse_wheel,       // wheel: +120 per notch forward, -120 backward
  touch,             // a finger touched the window (x, y client coordinates)
  mouse_leave,
  mouse_enter,
  drop_file,         // text = host path (UTF-8)
  activate_request,  // another start of this game asked us to come forward
  text_input,        // text = UTF-8 the keyboard or the input method committed (while text input is on)
  text_editing,      // text = the input method's pending composition (UTF-8; empty when it ends)
};

struct Event {
  EventType type = EventType::quit;
  std::uint32_t window = 0;  // Window::id() of the target; 0 when not window-bound
  int x = 0, y = 0;          // mouse position, or new position for `moved`
  int width = 0, height = 0; // resized
  int key = 0;               // virtual-key code
  bool repeat = false;
  int button = 0;
  int wheel = 0;
  std::string text;
};

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct WindowOptions {
  std::string title;          // code page 932
  int width = 640, height = 480;  // client size
  bool resizable = false;
  bool borderless = false;
  bool visible = false;       // shown on the first frame by the engine
};

// Desktop at start-up: size, colour depth and refresh rate (0 when unknown).
struct DesktopMetrics {
  int width = 0, height = 0;
  int bits_per_pixel = 32;
  int refresh_rate = 0;
  int work_x = 0, work_y = 0, work_width = 0, work_height = 0;  // usable area
};

// A display mode: size, colour depth and refresh rate (0 when unknown).
struct DisplayMode {
  int width = 0, height = 0;
  int bits_per_pixel = 32;
  int refresh_rate = 0;
  bool operator==(const DisplayMode&) const = default;
};

// One joystick's reading: axes 0 and 1 (-32768..32767; a hat counts as full
// travel), buttons 0-31 as a mask; ok false when it could not be read.
struct JoystickState {
  bool ok = false;
  int x = 0, y = 0;
  std::uint32_t buttons = 0;
};

struct MouseState {
  int x = 0, y = 0;        // relative to the window that has the mouse (or last one)
  std::uint32_t window = 0;
  bool left = false, right = false, middle = false, extra1 = false, extra2 = false;
};

// A cursor picture: packed BGRA rows (stride width * 4), alpha included,
// with the hot spot inside the picture.
struct CursorImage {
  int width = 0, height = 0;
  int hot_x = 0, hot_y = 0;
  std::vector<std::uint8_t> bgra;
};

// A window's picture: packed BGRA rows (stride width * 4).
struct Surface {
  std::uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  bool empty() const { return !pixels || width < 1 || height < 1; }
};

class Window {
public:
  virtual ~Window() = default;
  virtual std::uint32_t id() const = 0;

  virtual void show() = 0;
  virtual void hide() = 0;
  virtual bool visible() const = 0;
  virtual void set_title(std::string_view cp932_title) = 0;
  virtual void set_size(int width, int height) = 0;  // client size
  virtual Size size() const = 0;
  virtual void set_position(int x, int y) = 0;
  virtual std::array<int, 2> position() const = 0;  // outer top-left on the desktop
  // Full screen at the desktop's mode over the window's display, or back
  // (leaving full screen also gives the display its desktop mode again).
  virtual void set_full_screen(bool on) = 0;
  // The modes of the display the window is on (empty when unknown).
  virtual std::vector<DisplayMode> display_modes() const = 0;
  // Full screen in one of the modes display_modes() lists, changing the
  // display's mode; false when the display refused it (the window stays
  // as it was).
  virtual bool set_full_screen_mode(const DisplayMode& mode) = 0;
  virtual bool full_screen() const = 0;
  // Whether the player may drag the frame to resize the window.
  virtual void set_resizable(bool resizable) = 0;
  virtual void minimise() = 0;
  virtual void maximise() = 0;
  virtual void restore() = 0;
  virtual void raise() = 0;  // bring forward and take the focus
  virtual bool minimised() const = 0;
  virtual bool focused() const = 0;
  // The surface at width x height to draw the next frame into. It keeps its
  // pixels while the size stays; a new size starts it opaque black. Valid
  // until the next call or the window's end.
  virtual Surface surface(int width, int height) = 0;
  // The surface as drawn last (empty before the first surface() call).
  virtual Surface current_surface() const = 0;
  // Puts the surface on screen, 1:1 at the top-left of the client area.
  virtual void present_surface() = 0;
  // The same, where only that rectangle of the surface changed since the
  // last present (a backend that keeps an uploaded copy sends only it).
  virtual void present_surface_area(int x, int y, int width, int height) {
    (void)x, (void)y, (void)width, (void)height;
    present_surface();
  }

  // Beyond size and place, for the window command; a backend that cannot
  // do one leaves the window as it is. above_main keeps the window over
  // `main` (the main window) and no other.
  enum class Stacking { normal, topmost, bottom, above_main };
  virtual void set_stacking(Stacking stacking, Window* main) { (void)stacking, (void)main; }
  // Asks for the player's attention: stop, a short flash (`count` times
  // where the desktop can count), or until the window has the focus.
  enum class Flash { stop, briefly, until_focused };
  virtual void flash(Flash how, int count) { (void)how, (void)count; }
  // A left press on a client point `inside` answers true for starts moving
  // the window (asked while events are pumped); an empty one removes it.
  using DragTest = std::function<bool(int client_x, int client_y)>;
  virtual void set_drag_area(DragTest inside) { (void)inside; }
  // Only the client pixels `inside` sets (width x height, row by row) stay
  // part of the window; an empty mask gives back the whole. False when the
  // backend cannot shape a window it has made.
  virtual bool set_shape(const std::vector<std::uint8_t>& inside, int width, int height) {
    (void)inside, (void)width, (void)height;
    return false;
  }
  // Shows or hides the frame's maximise box (the frame's other parts stay).
  virtual void set_maximise_box(bool shown) { (void)shown; }
  // The display the window is on, from 0 in the desktop's order.
  virtual int display_index() const { return 0; }

  // Copies one frame of BGRA rows (stride bytes apart) into the surface and
  // shows it; a frame that is no picture only shows the surface again.
  void present_bgra(const std::uint8_t* pixels, int width, int height, int stride);
};

// Owns the display connection; windows it made must be destroyed before it.
class WindowSystem {
public:
  virtual ~WindowSystem() = default;
  // nullptr when the window cannot be made.
  virtual std::unique_ptr<Window> create_window(const WindowOptions& options) = 0;
  // Events that arrived since the last call, oldest first. Never blocks.
  virtual std::vector<Event> poll_events() = 0;
  // Replayed input (--input-script): the event arrives with the next poll.
  // Only a headless window system takes it; a real one refuses.
  virtual bool post_scripted_event(const Event&) { return false; }
  // Pressed keys by virtual-key code: bit 7 set while held.
  virtual std::array<std::uint8_t, 256> keyboard_state() = 0;
  virtual MouseState mouse_state() = 0;
  // The pointer on the desktop, wherever it is (nothing when unknown).
  virtual std::optional<std::array<int, 2>> desktop_mouse() = 0;
  virtual void set_cursor_visible(bool visible) = 0;
  // Whether typed text arrives as text_input and text_editing events (the
  // engine-drawn input box turns it on while it is open).
  virtual void set_text_input(bool on) { (void)on; }
  // Where the text goes in the window's client area, so the input method
  // puts its candidates beside it.
  virtual void set_text_input_area(int x, int y, int width, int height) { (void)x, (void)y, (void)width, (void)height; }
  // Whether the desktop's screen saver may start while the engine runs.
  virtual void set_screen_saver_allowed(bool allowed) = 0;
  // A system cursor by the cursor command's numbers (1 I-beam ... 13 help; others the arrow).
  virtual void set_cursor_shape(int shape) = 0;
  // The cursor becomes the picture (replacing a system cursor or the last
  // picture); false when it cannot be made, the cursor staying as it was.
  virtual bool set_cursor_image(const CursorImage& image) = 0;
  // Puts the pointer at client x, y of the window.
  virtual void warp_mouse(std::uint32_t window, int x, int y) = 0;
  virtual DesktopMetrics desktop() = 0;
  // Replayed display modes (--input-script): the list the windows'
  // display_modes() report from now on, and how many of the next mode changes the
  // display refuses. Only a headless window system takes them.
  virtual bool script_display_modes(const std::vector<DisplayMode>& modes) {
    (void)modes;
    return false;
  }
  virtual bool script_display_mode_refusals(int count) {
    (void)count;
    return false;
  }
  // Opens the joysticks there are (at most 16) and returns how many.
  virtual int open_joysticks() = 0;
  virtual JoystickState joystick(int index) = 0;
};

}  // namespace kivra::platform
