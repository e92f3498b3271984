#pragma once
// What SDL 2.26 leaves out for windows on X11, done on the window SDL made:
// its shape (the X shape extension), lowering it below the others and
// ending its being a transient of another window, and its maximise box. The
// X libraries are looked up at run time (SDL loads them itself), so a
// Wayland or Windows run only gets false back.
#include <cstdint>
#include <vector>

struct SDL_Window;

namespace kivra::platform::x11 {

// Only the set pixels of `inside` (width x height, row by row) stay part of
// the window; an empty mask gives back the whole window.
bool set_shape(SDL_Window* window, const std::vector<std::uint8_t>& inside, int width, int height);
// Puts the window below every other one (the window manager may keep it elsewhere).
bool lower(SDL_Window* window);
// Shows or hides the maximise box (and the maximise function) through the
// Motif hints window managers read; the other decorations stay.
bool set_maximise_box(SDL_Window* window, bool shown);
// The window is no longer kept above another (SDL can make it a transient, not undo it).
bool clear_transient(SDL_Window* window);

}  // namespace kivra::platform::x11
