#include "platform/sdl/x11_shim.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <dlfcn.h>
#endif

namespace kivra::platform::x11 {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

struct Target {
  Display* display = nullptr;
  ::Window window = 0;
};

bool target_of(SDL_Window* window, Target& t) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  t.display = info.info.x11.display;
  t.window = info.info.x11.window;
  return t.display && t.window;
}

// A library SDL has loaded already (or the system's copy); never unloaded.
void* symbol(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  return handle ? dlsym(handle, name) : nullptr;
}

}  // namespace

bool set_shape(SDL_Window* window, const std::vector<std::uint8_t>& inside, int width, int height) {
  Target t;
  if (!target_of(window, t)) return false;
  using Rectangles = void (*)(Display*, ::Window, int, int, int, XRectangle*, int, int, int);
  using Mask = void (*)(Display*, ::Window, int, int, int, Pixmap, int);
  using Flush = int (*)(Display*);
  auto rectangles = reinterpret_cast<Rectangles>(symbol("libXext.so.6", "XShapeCombineRectangles"));
  auto mask = reinterpret_cast<Mask>(symbol("libXext.so.6", "XShapeCombineMask"));
  auto flush = reinterpret_cast<Flush>(symbol("libX11.so.6", "XFlush"));
  if (!rectangles || !mask || !flush) return false;
  const bool whole = inside.empty() || width < 1 || height < 1 ||
                     inside.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (whole) {
    mask(t.display, t.window, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    // One rectangle per run of set pixels in a row, rows top to bottom.
    std::vector<XRectangle> runs;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = inside.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      for (int x = 0; x < width;) {
        if (!row[x]) {
          ++x;
          continue;
        }
        const int start = x;
        while (x < width && row[x]) ++x;
        runs.push_back({static_cast<short>(start), static_cast<short>(y), static_cast<unsigned short>(x - start), 1});
      }
    }
    rectangles(t.display, t.window, ShapeBounding, 0, 0, runs.data(), static_cast<int>(runs.size()), ShapeSet,
               YXBanded);
  }
  flush(t.display);
  return true;
}

bool lower(SDL_Window* window) {
  Target t;
  if (!target_of(window, t)) return false;
  using Lower = int (*)(Display*, ::Window);
  using Flush = int (*)(Display*);
  auto lower_window = reinterpret_cast<Lower>(symbol("libX11.so.6", "XLowerWindow"));
  auto flush = reinterpret_cast<Flush>(symbol("libX11.so.6", "XFlush"));
  if (!lower_window || !flush) return false;
  lower_window(t.display, t.window);
  flush(t.display);
  return true;
}

bool set_maximise_box(SDL_Window* window, bool shown) {
  Target t;
  if (!target_of(window, t)) return false;
  using Intern = Atom (*)(Display*, const char*, Bool);
  using Change = int (*)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int);
  using Flush = int (*)(Display*);
  auto intern = reinterpret_cast<Intern>(symbol("libX11.so.6", "XInternAtom"));
  auto change = reinterpret_cast<Change>(symbol("libX11.so.6", "XChangeProperty"));
  auto flush = reinterpret_cast<Flush>(symbol("libX11.so.6", "XFlush"));
  if (!intern || !change || !flush) return false;
  // Flags (functions and decorations given), functions, decorations, input mode, status.
  // With "all" set, the other bits name what is left out.
  constexpr long functions_and_decorations = 1 | 2, all = 1, maximise_function = 16, maximise_decoration = 64;
  const long hints[5] = {functions_and_decorations, shown ? all : all | maximise_function,
                         shown ? all : all | maximise_decoration, 0, 0};
  const Atom motif = intern(t.display, "_MOTIF_WM_HINTS", False);
  change(t.display, t.window, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(hints), 5);
  flush(t.display);
  return true;
}

bool clear_transient(SDL_Window* window) {
  Target t;
  if (!target_of(window, t)) return false;
  using Intern = Atom (*)(Display*, const char*, Bool);
  using Delete = int (*)(Display*, ::Window, Atom);
  using Flush = int (*)(Display*);
  auto intern = reinterpret_cast<Intern>(symbol("libX11.so.6", "XInternAtom"));
  auto remove = reinterpret_cast<Delete>(symbol("libX11.so.6", "XDeleteProperty"));
  auto flush = reinterpret_cast<Flush>(symbol("libX11.so.6", "XFlush"));
  if (!intern || !remove || !flush) return false;
  const Atom transient = intern(t.display, "WM_TRANSIENT_FOR", True);
  if (transient != None) remove(t.display, t.window, transient);
  flush(t.display);
  return true;
}

#else

bool set_shape(SDL_Window*, const std::vector<std::uint8_t>&, int, int) { return false; }
bool lower(SDL_Window*) { return false; }
bool set_maximise_box(SDL_Window*, bool) { return false; }
bool clear_transient(SDL_Window*) { return false; }

#endif

}  // namespace kivra::platform::x11
