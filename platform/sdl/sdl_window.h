#pragma once
// The SDL2 window system. All calls belong on the main thread (SDL's rule).
// The surface is kept in main memory (so it can be read back) and uploaded
// on present into a streaming ARGB8888 texture (BGRA bytes on a
// little-endian machine) copied 1:1 to the top-left of the client area.
// Where the only renderer draws in main memory too, the changed rows go
// straight into the window's own surface instead, and only they are sent.
#include <memory>
#include <vector>

#include "platform/surface_memory.h"
#include "platform/window.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;
struct _SDL_Joystick;
typedef struct _SDL_Joystick SDL_Joystick;

namespace kivra::platform {

class SdlWindow final : public Window {
public:
  explicit SdlWindow(SDL_Window* window);
  ~SdlWindow() override;

  std::uint32_t id() const override;
  void show() override;
  void hide() override;
  bool visible() const override;
  void set_title(std::string_view cp932_title) override;
  void set_size(int width, int height) override;
  Size size() const override;
  void set_position(int x, int y) override;
  std::array<int, 2> position() const override;
  void set_full_screen(bool on) override;
  std::vector<DisplayMode> display_modes() const override;
  bool set_full_screen_mode(const DisplayMode& mode) override;
  bool full_screen() const override;
  void set_resizable(bool resizable) override;
  void minimise() override;
  void maximise() override;
  void restore() override;
  void raise() override;
  bool minimised() const override;
  bool focused() const override;
  Surface surface(int width, int height) override { return surface_.at(width, height); }
  Surface current_surface() const override { return surface_.current(); }
  void present_surface() override;
  void present_surface_area(int x, int y, int width, int height) override;
  // In sdl_window_extras.cpp.
  void set_stacking(Stacking stacking, Window* main) override;
  void flash(Flash how, int count) override;
  void set_drag_area(DragTest inside) override;
  bool set_shape(const std::vector<std::uint8_t>& inside, int width, int height) override;
  int display_index() const override;
  void set_maximise_box(bool shown) override;
  SDL_Window* sdl_window() const { return window_; }

private:
  // Uploads the area (the whole surface when the texture is new) and shows it.
  void present(int x, int y, int width, int height);
  void present_direct(const Surface& frame, int x, int y, int width, int height);
  SDL_Window* window_;
  bool direct_ = false;  // no renderer: the window surface is written
  const void* direct_pixels_ = nullptr;  // the window surface written last
  int direct_width_ = 0, direct_height_ = 0;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  SurfaceMemory surface_;
  DragTest drag_test_;  // asked by SDL's hit test while events are pumped
  bool transient_ = false;  // kept above the main window
};

class SdlWindowSystem final : public WindowSystem {
public:
  // Sets the engine's hints and starts SDL video; nullptr when it cannot.
  static std::unique_ptr<SdlWindowSystem> open();
  ~SdlWindowSystem() override;

  std::unique_ptr<Window> create_window(const WindowOptions& options) override;
  std::vector<Event> poll_events() override;
  std::array<std::uint8_t, 256> keyboard_state() override;
  MouseState mouse_state() override;
  std::optional<std::array<int, 2>> desktop_mouse() override;
  void set_cursor_visible(bool visible) override;
  void set_text_input(bool on) override;
  void set_text_input_area(int x, int y, int width, int height) override;
  void set_cursor_shape(int shape) override;
  bool set_cursor_image(const CursorImage& image) override;
  void set_screen_saver_allowed(bool allowed) override;
  void warp_mouse(std::uint32_t window, int x, int y) override;
  DesktopMetrics desktop() override;
  int open_joysticks() override;
  JoystickState joystick(int index) override;

private:
  SdlWindowSystem() = default;
  void install_cursor(SDL_Cursor* made);
  SDL_Cursor* cursor_ = nullptr;  // the system or picture cursor made last
  std::vector<SDL_Joystick*> joysticks_;
};

}  // namespace kivra::platform
