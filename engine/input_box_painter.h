#pragma once
// How the engine-drawn input box looks: a framed box centred over the game
// picture with a title bar (the caption), the prompt's lines, the one-line
// field showing the text with the input method's pending composition
// underlined at the caret, and an OK button, drawn with the game's text
// pipeline at a size that suits the window. The field scrolls sideways so
// the caret stays in view.
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "text/text_system.h"
#include "window/input_box_editor.h"

namespace kivra::engine {

struct BoxRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

struct InputBoxLayout {
  int font = 16;  // character cell size
  BoxRect box, title, field, ok;
  std::vector<std::string> prompt_lines;  // code page 932, wrapped to the box
  int prompt_y = 0;                       // of the first line
};

class InputBoxPainter {
public:
  explicit InputBoxPainter(text::TextSystem& text);

  // The layout for a surface of this size; caption and prompt are code page 932.
  InputBoxLayout layout(int surface_width, int surface_height, std::string_view prompt);
  // Draws the box into the surface (over whatever it shows).
  void paint(platform::Surface target, const InputBoxLayout& layout, std::string_view caption,
             const window::InputBoxEditor& editor, bool caret_shown);

private:
  text::FontSlot look(int size, std::uint32_t rgb) const;
  int advance(std::string_view character, int size);
  int width_of(std::string_view text, int size);
  // Draws the text's characters from x; returns the x after the last.
  int draw(graphics::PixelBuffer& image, int x, int y, std::string_view text, int size, std::uint32_t rgb);

  text::TextSystem& text_;
};

}  // namespace kivra::engine
