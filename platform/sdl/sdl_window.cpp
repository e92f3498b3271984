#include "platform/sdl/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "base/cp932.h"
#include "platform/virtual_keys.h"

namespace kivra::platform {

SdlWindow::SdlWindow(SDL_Window* window) : window_(window) {}

// Order matters: destroying a renderer also frees its textures, so a texture destroyed after it
// would be a dead pointer.
SdlWindow::~SdlWindow() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

std::uint32_t SdlWindow::id() const { return SDL_GetWindowID(window_); }
void SdlWindow::show() { SDL_ShowWindow(window_); }
void SdlWindow::hide() { SDL_HideWindow(window_); }
bool SdlWindow::visible() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }

void SdlWindow::set_title(std::string_view cp932_title) {
  SDL_SetWindowTitle(window_, cp932::to_utf8_lossy(cp932_title).c_str());
}

void SdlWindow::set_size(int width, int height) { SDL_SetWindowSize(window_, width, height); }

Size SdlWindow::size() const {
  Size s;
  SDL_GetWindowSize(window_, &s.width, &s.height);
  return s;
}

void SdlWindow::set_position(int x, int y) { SDL_SetWindowPosition(window_, x, y); }
std::array<int, 2> SdlWindow::position() const {
  std::array<int, 2> p{};
  SDL_GetWindowPosition(window_, &p[0], &p[1]);
  int top = 0, left = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
    p[0] -= left;
    p[1] -= top;
  }
  return p;
}

namespace {

// X11 reports 24 for a 32-bit desktop.
int bits_of(const SDL_DisplayMode& m) {
  const int bpp = static_cast<int>(SDL_BITSPERPIXEL(m.format));
  return bpp == 24 ? 32 : bpp;
}

DisplayMode mode_of(const SDL_DisplayMode& m) { return {m.w, m.h, bits_of(m), m.refresh_rate}; }

}  // namespace

// The desktop's own mode: no mode change, so leaving is instant and the
// other programs' windows stay where they were. Leaving full screen also
// ends a changed mode: SDL gives the display its desktop mode back.
void SdlWindow::set_full_screen(bool on) { SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }

std::vector<DisplayMode> SdlWindow::display_modes() const {
  std::vector<DisplayMode> modes;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(display, i, &m) == 0) modes.push_back(mode_of(m));
  }
  return modes;
}

bool SdlWindow::set_full_screen_mode(const DisplayMode& mode) {
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(display, i, &m) != 0 || mode_of(m) != mode) continue;
    if (SDL_SetWindowDisplayMode(window_, &m) != 0) return false;
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) {
      SDL_SetWindowFullscreen(window_, 0);
      return false;
    }
    return true;
  }
  return false;
}
bool SdlWindow::full_screen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

void SdlWindow::set_resizable(bool resizable) { SDL_SetWindowResizable(window_, resizable ? SDL_TRUE : SDL_FALSE); }

void SdlWindow::minimise() { SDL_MinimizeWindow(window_); }
void SdlWindow::maximise() { SDL_MaximizeWindow(window_); }
void SdlWindow::restore() { SDL_RestoreWindow(window_); }
void SdlWindow::raise() {
  SDL_RestoreWindow(window_);
  SDL_RaiseWindow(window_);
}
bool SdlWindow::minimised() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
bool SdlWindow::focused() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

void SdlWindow::present_surface() {
  const Surface frame = surface_.current();
  present(0, 0, frame.width, frame.height);
}

void SdlWindow::present_surface_area(int x, int y, int width, int height) { present(x, y, width, height); }

void SdlWindow::present(int x, int y, int area_width, int area_height) {
  const Surface frame = surface_.current();
  if (frame.empty()) return;
  const int width = frame.width, height = frame.height, stride = frame.width * 4;
  if (!renderer_ && !direct_) {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return;
    // A renderer in main memory would clear and copy the whole frame and send
    // all of it every time; the window surface takes just the changed rows.
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
      direct_ = true;
    }
  }
  if (direct_) {
    present_direct(frame, x, y, area_width, area_height);
    return;
  }
  SDL_Rect area{x, y, area_width, area_height};
  if (!texture_ || texture_width_ != width || texture_height_ != height) {
    if (texture_) SDL_DestroyTexture(texture_);
    // ARGB8888 is a 32-bit value; on a little-endian machine its bytes are B, G, R, A.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_) return;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    texture_width_ = width;
    texture_height_ = height;
    area = {0, 0, width, height};  // a new texture holds nothing yet
  }
  // The texture keeps what was uploaded: only the changed rows go again.
  const SDL_Rect whole{0, 0, width, height};
  SDL_Rect upload{};
  if (SDL_IntersectRect(&area, &whole, &upload) == SDL_TRUE) {
    const std::uint8_t* first = frame.pixels + static_cast<std::size_t>(upload.y) * static_cast<std::size_t>(stride) +
                                static_cast<std::size_t>(upload.x) * 4;
    SDL_UpdateTexture(texture_, &upload, first, stride);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &whole);
  SDL_RenderPresent(renderer_);
}

void SdlWindow::present_direct(const Surface& frame, int x, int y, int area_width, int area_height) {
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  SDL_Rect area{x, y, area_width, area_height};
  if (target->pixels != direct_pixels_ || target->w != direct_width_ || target->h != direct_height_) {
    // A new window surface (first present, resize) holds nothing yet.
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    area = {0, 0, frame.width, frame.height};
    direct_pixels_ = target->pixels;
    direct_width_ = target->w;
    direct_height_ = target->h;
  }
  const SDL_Rect picture{0, 0, std::min(frame.width, target->w), std::min(frame.height, target->h)};
  SDL_Rect upload{};
  if (SDL_IntersectRect(&area, &picture, &upload) != SDL_TRUE) {
    SDL_UpdateWindowSurface(window_);  // nothing new: show the kept picture again
    return;
  }
  const int stride = frame.width * 4;
  const std::uint8_t* from = frame.pixels + static_cast<std::size_t>(upload.y) * static_cast<std::size_t>(stride) +
                             static_cast<std::size_t>(upload.x) * 4;
  std::uint8_t* to = static_cast<std::uint8_t*>(target->pixels) +
                     static_cast<std::size_t>(upload.y) * static_cast<std::size_t>(target->pitch) +
                     static_cast<std::size_t>(upload.x) * target->format->BytesPerPixel;
  const Uint32 format = target->format->format;
  if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
    // The same bytes (RGB888 only ignores the fourth): rows are copied.
    for (int row = 0; row < upload.h; ++row)
      std::memcpy(to + static_cast<std::size_t>(row) * static_cast<std::size_t>(target->pitch),
                  from + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride),
                  static_cast<std::size_t>(upload.w) * 4);
  } else {
    SDL_ConvertPixels(upload.w, upload.h, SDL_PIXELFORMAT_ARGB8888, from, stride, format, to, target->pitch);
  }
  SDL_UpdateWindowSurfaceRects(window_, &upload, 1);
}

std::unique_ptr<SdlWindowSystem> SdlWindowSystem::open() {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // A window surface goes to the display as it is, not through a GL texture
  // (which, without a GPU, is a second software renderer busy every frame).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // what a half start left behind
    return nullptr;
  }
  // SDL starts with text input on; the game reads keys, and only the drawn
  // input box wants the input method.
  SDL_StopTextInput();
  return std::unique_ptr<SdlWindowSystem>(new SdlWindowSystem());
}

SdlWindowSystem::~SdlWindowSystem() {
  if (cursor_) SDL_FreeCursor(cursor_);
  for (SDL_Joystick* j : joysticks_)
    if (j) SDL_JoystickClose(j);
  if (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  // The last user also ends SDL's own services (its D-Bus connection).
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

std::unique_ptr<Window> SdlWindowSystem::create_window(const WindowOptions& options) {
  Uint32 flags = options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.borderless) flags |= SDL_WINDOW_BORDERLESS;
  SDL_Window* w = SDL_CreateWindow(cp932::to_utf8_lossy(options.title).c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!w) return nullptr;
  return std::make_unique<SdlWindow>(w);
}

namespace {

// These are the Windows virtual-key codes of the mouse buttons, where 3 is the cancel key and so
// is skipped. 0 tells poll_events() to drop the event.
int engine_button(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    case SDL_BUTTON_X1: return 5;
    case SDL_BUTTON_X2: return 6;
    default: return 0;
  }
}

// False means the engine has no matching event and the caller must drop e, even though its window
// is already filled in.
bool translate_window_event(const SDL_WindowEvent& w, Event& e) {
  e.window = w.windowID;
  switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE: e.type = EventType::close_request; return true;
    // SDL sends this for size changes made by the program as well as by the user.
    // SDL_WINDOWEVENT_RESIZED would follow it for the user's changes, so handling both would
    // report those twice.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      e.type = EventType::resized;
      e.width = w.data1;
      e.height = w.data2;
      return true;
    case SDL_WINDOWEVENT_MOVED:
      e.type = EventType::moved;
      e.x = w.data1;
      e.y = w.data2;
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED: e.type = EventType::focus_gained; return true;
    case SDL_WINDOWEVENT_FOCUS_LOST: e.type = EventType::focus_lost; return true;
    case SDL_WINDOWEVENT_MINIMIZED: e.type = EventType::minimised; return true;
    case SDL_WINDOWEVENT_MAXIMIZED: e.type = EventType::maximised; return true;
    case SDL_WINDOWEVENT_RESTORED: e.type = EventType::restored; return true;
    case SDL_WINDOWEVENT_SHOWN: e.type = EventType::shown; return true;
    case SDL_WINDOWEVENT_HIDDEN: e.type = EventType::hidden; return true;
    case SDL_WINDOWEVENT_EXPOSED: e.type = EventType::exposed; return true;
    case SDL_WINDOWEVENT_ENTER: e.type = EventType::mouse_enter; return true;
    case SDL_WINDOWEVENT_LEAVE: e.type = EventType::mouse_leave; return true;
    default: return false;
  }
}

}  // namespace

std::vector<Event> SdlWindowSystem::poll_events() {
  std::vector<Event> events;
  SDL_Event s;
  while (SDL_PollEvent(&s)) {
    Event e;
    switch (s.type) {
      case SDL_QUIT: e.type = EventType::quit; break;
      case SDL_WINDOWEVENT:
        if (!translate_window_event(s.window, e)) continue;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        e.type = s.type == SDL_KEYDOWN ? EventType::key_down : EventType::key_up;
        e.window = s.key.windowID;
        e.key = message_virtual_key(virtual_key_from_usb(s.key.keysym.scancode));
        e.repeat = s.key.repeat != 0;
        if (e.key == 0) continue;
        break;
      case SDL_MOUSEMOTION:
        if (s.motion.which == SDL_TOUCH_MOUSEID) continue;
        e.type = EventType::mouse_move;
        e.window = s.motion.windowID;
        e.x = s.motion.x;
        e.y = s.motion.y;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (s.button.which == SDL_TOUCH_MOUSEID) continue;
        e.type = s.type == SDL_MOUSEBUTTONDOWN ? EventType::mouse_button_down : EventType::mouse_button_up;
        e.window = s.button.windowID;
        e.button = engine_button(s.button.button);
        e.x = s.button.x;
        e.y = s.button.y;
        if (e.button == 0) continue;
        break;
      case SDL_MOUSEWHEEL: {
        e.type = EventType::mouse_wheel;
        e.window = s.wheel.windowID;
        int y = s.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -s.wheel.y : s.wheel.y;
        e.wheel = y * 120;  // one notch, as the engine's wheel delta counts it
        if (e.wheel == 0) continue;
        break;
      }
      case SDL_FINGERDOWN: {
        // Touches become left presses through the engine's touch rule, not SDL's mouse emulation.
        e.type = EventType::touch;
        SDL_Window* focus = SDL_GetMouseFocus();
        if (!focus) focus = SDL_GetKeyboardFocus();
        int w = 0, h = 0;
        if (focus) {
          e.window = SDL_GetWindowID(focus);
          SDL_GetWindowSize(focus, &w, &h);
        }
        e.x = static_cast<int>(s.tfinger.x * static_cast<float>(w));
        e.y = static_cast<int>(s.tfinger.y * static_cast<float>(h));
        break;
      }
      case SDL_DROPFILE:
        e.type = EventType::drop_file;
        e.window = s.drop.windowID;
        if (s.drop.file) {
          e.text = s.drop.file;
          SDL_free(s.drop.file);
        }
        break;
      case SDL_TEXTINPUT:
        e.type = EventType::text_input;
        e.window = s.text.windowID;
        e.text = s.text.text;
        break;
      case SDL_TEXTEDITING:
        e.type = EventType::text_editing;
        e.window = s.edit.windowID;
        e.text = s.edit.text;
        e.x = s.edit.start;
        break;
      default: continue;
    }
    events.push_back(std::move(e));
  }
  return events;
}

std::array<std::uint8_t, 256> SdlWindowSystem::keyboard_state() {
  std::array<std::uint8_t, 256> keys{};
  int count = 0;
  // The array belongs to SDL and is indexed by scancode. It changes only as events are pumped, so
  // it shows the keys as of the last poll.
  const Uint8* state = SDL_GetKeyboardState(&count);
  for (int i = 0; i < count; ++i) {
    if (!state[i]) continue;
    int k = virtual_key_from_usb(i);
    if (k <= 0 || k > 255) continue;
    // Entries are set and never cleared, because several keys can share a code: Return and keypad
    // Enter both give 13, and either one held is enough.
    keys[static_cast<std::size_t>(k)] = 0x80;
    keys[static_cast<std::size_t>(message_virtual_key(k))] = 0x80;  // Shift as well as left Shift
  }
  return keys;
}

MouseState SdlWindowSystem::mouse_state() {
  MouseState m;
  Uint32 buttons = SDL_GetMouseState(&m.x, &m.y);
  if (SDL_Window* focus = SDL_GetMouseFocus()) m.window = SDL_GetWindowID(focus);
  m.left = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
  m.right = (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
  m.middle = (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
  m.extra1 = (buttons & SDL_BUTTON(SDL_BUTTON_X1)) != 0;
  m.extra2 = (buttons & SDL_BUTTON(SDL_BUTTON_X2)) != 0;
  return m;
}

std::optional<std::array<int, 2>> SdlWindowSystem::desktop_mouse() {
  std::array<int, 2> p{};
  SDL_GetGlobalMouseState(&p[0], &p[1]);
  return p;
}

void SdlWindowSystem::set_cursor_visible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void SdlWindowSystem::set_text_input_area(int x, int y, int width, int height) {
  SDL_Rect r{x, y, width, height};
  SDL_SetTextInputRect(&r);
}

void SdlWindowSystem::set_text_input(bool on) {
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void SdlWindowSystem::set_screen_saver_allowed(bool allowed) {
  if (allowed) SDL_EnableScreenSaver();
  else SDL_DisableScreenSaver();
}

void SdlWindowSystem::set_cursor_shape(int shape) {
  // SDL has no up arrow (4) or help (13) cursor: the arrow stands in for them.
  SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
  switch (shape) {
    case 1: id = SDL_SYSTEM_CURSOR_IBEAM; break;
    case 2: id = SDL_SYSTEM_CURSOR_WAIT; break;
    case 3: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case 5: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case 6: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case 7: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case 8: id = SDL_SYSTEM_CURSOR_SIZENS; break;
    case 9: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case 10: id = SDL_SYSTEM_CURSOR_NO; break;
    case 11: id = SDL_SYSTEM_CURSOR_HAND; break;
    case 12: id = SDL_SYSTEM_CURSOR_WAITARROW; break;
    default: break;
  }
  SDL_Cursor* made = SDL_CreateSystemCursor(id);
  if (made) install_cursor(made);  // else the cursor stays as it was
}

bool SdlWindowSystem::set_cursor_image(const CursorImage& image) {
  if (image.width < 1 || image.height < 1 ||
      image.bgra.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
    return false;
  // ARGB8888 on a little-endian machine is the engine's B, G, R, A bytes.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.bgra.data()), image.width,
                                                            image.height, 32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  SDL_Cursor* made = SDL_CreateColorCursor(surface, image.hot_x, image.hot_y);
  SDL_FreeSurface(surface);  // the cursor holds its own copy
  if (!made) return false;
  install_cursor(made);
  return true;
}

void SdlWindowSystem::install_cursor(SDL_Cursor* made) {
  SDL_SetCursor(made);
  if (cursor_) SDL_FreeCursor(cursor_);
  cursor_ = made;
}

int SdlWindowSystem::open_joysticks() {
  if (!joysticks_.empty()) return static_cast<int>(joysticks_.size());
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 0;
  const int n = std::min(SDL_NumJoysticks(), 16);
  for (int i = 0; i < n; ++i) joysticks_.push_back(SDL_JoystickOpen(i));
  // Read by the engine once a frame, not through events.
  SDL_JoystickEventState(SDL_IGNORE);
  return n;
}

JoystickState SdlWindowSystem::joystick(int index) {
  JoystickState s;
  if (index < 0 || static_cast<std::size_t>(index) >= joysticks_.size() || !joysticks_[static_cast<std::size_t>(index)])
    return s;
  SDL_Joystick* j = joysticks_[static_cast<std::size_t>(index)];
  if (index == 0) SDL_JoystickUpdate();  // all of them, once a poll
  if (!SDL_JoystickGetAttached(j)) return s;
  s.ok = true;
  if (SDL_JoystickNumAxes(j) >= 2) {
    s.x = SDL_JoystickGetAxis(j, 0);
    s.y = SDL_JoystickGetAxis(j, 1);
  }
  if (SDL_JoystickNumHats(j) >= 1) {
    const Uint8 hat = SDL_JoystickGetHat(j, 0);
    if (hat & SDL_HAT_LEFT) s.x = -32768;
    if (hat & SDL_HAT_RIGHT) s.x = 32767;
    if (hat & SDL_HAT_UP) s.y = -32768;
    if (hat & SDL_HAT_DOWN) s.y = 32767;
  }
  const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
  for (int b = 0; b < buttons; ++b)
    if (SDL_JoystickGetButton(j, b)) s.buttons |= 1u << b;
  return s;
}

void SdlWindowSystem::warp_mouse(std::uint32_t window, int x, int y) {
  if (SDL_Window* w = SDL_GetWindowFromID(window)) SDL_WarpMouseInWindow(w, x, y);
}

DesktopMetrics SdlWindowSystem::desktop() {
  DesktopMetrics d;
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    d.width = mode.w;
    d.height = mode.h;
    d.refresh_rate = mode.refresh_rate;
    d.bits_per_pixel = bits_of(mode);
  }
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    d.work_x = usable.x;
    d.work_y = usable.y;
    d.work_width = usable.w;
    d.work_height = usable.h;
  } else {
    d.work_width = d.width;
    d.work_height = d.height;
  }
  return d;
}


}  // namespace kivra::platform
