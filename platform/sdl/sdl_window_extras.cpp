// What the window command asks of an SDL window beyond size and place.
// SDL 2.26 stacks a window on top of all others or not, and lowers none:
// "bottom" ends being on top and lowers the window once through X11 (as a
// desktop's "bottom" does, the next raise brings it up again). "Just above
// the main window" makes the window the main window's transient (X11's
// WM_TRANSIENT_FOR), which the window manager keeps above that window only;
// SDL cannot take that back, so any other stacking deletes the hint through
// X11 (a window manager may keep it above until it is mapped again). A flash
// cannot be counted: a short one is SDL's brief flash (X11: the urgency
// hint for about a second, only while the window is in the back). SDL
// shapes only windows made shaped from the start (borderless, never resized
// or full screen), so a shape goes through the X shape extension instead.
// SDL has no maximise box of its own: X11's Motif hints show or hide it.
#include <SDL.h>

#include "platform/sdl/sdl_window.h"
#include "platform/sdl/x11_shim.h"

namespace kivra::platform {
namespace {

SDL_HitTestResult SDLCALL hit_test(SDL_Window*, const SDL_Point* area, void* data) {
  const auto* inside = static_cast<const Window::DragTest*>(data);
  return *inside && (*inside)(area->x, area->y) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

}  // namespace

void SdlWindow::set_stacking(Stacking stacking, Window* main) {
  SDL_SetWindowAlwaysOnTop(window_, stacking == Stacking::topmost ? SDL_TRUE : SDL_FALSE);
  if (stacking == Stacking::above_main) {
    if (auto* m = dynamic_cast<SdlWindow*>(main); m && m != this)
      transient_ = SDL_SetWindowModalFor(window_, m->window_) == 0;
    SDL_RaiseWindow(window_);
  }
  if (stacking != Stacking::above_main && transient_) transient_ = !x11::clear_transient(window_);
  if (stacking == Stacking::bottom) x11::lower(window_);
}

void SdlWindow::flash(Flash how, int) {
  const SDL_FlashOperation op = how == Flash::stop      ? SDL_FLASH_CANCEL
                                : how == Flash::briefly ? SDL_FLASH_BRIEFLY
                                                        : SDL_FLASH_UNTIL_FOCUSED;
  SDL_FlashWindow(window_, op);
}

void SdlWindow::set_drag_area(DragTest inside) {
  drag_test_ = std::move(inside);
  // The callback reads the member, so replacing the test needs no new registration.
  SDL_SetWindowHitTest(window_, drag_test_ ? hit_test : nullptr, drag_test_ ? &drag_test_ : nullptr);
}

bool SdlWindow::set_shape(const std::vector<std::uint8_t>& inside, int width, int height) {
  return x11::set_shape(window_, inside, width, height);
}

void SdlWindow::set_maximise_box(bool shown) {
  // A borderless window has no box to show; its hints are SDL's.
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_BORDERLESS)) x11::set_maximise_box(window_, shown);
}

int SdlWindow::display_index() const {
  const int index = SDL_GetWindowDisplayIndex(window_);
  return index < 0 ? 0 : index;
}

}  // namespace kivra::platform
