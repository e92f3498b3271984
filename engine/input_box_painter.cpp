#include "engine/input_box_painter.h"

#include <algorithm>
#include <cstring>

#include "base/cp932.h"
#include "base/report.h"
#include "graphics/layers/pixel_buffer.h"
#include "text/composition.h"

namespace kivra::engine {
namespace {

// The slot whose cell the box renders in; its settings are the box's own,
// so a script's use of the slot is not changed.
constexpr int kBoxSlot = text::slot_count - 1;

constexpr std::uint32_t kFace = 0xF0F0F0, kFrame = 0x404040, kTitle = 0x2A5CAA, kTitleText = 0xFFFFFF,
                        kInk = 0x000000, kField = 0xFFFFFF, kButton = 0xDCDCDC;

void fill(graphics::PixelBuffer& image, const BoxRect& r, std::uint32_t rgb) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.width, image.width()), y1 = std::min(r.y + r.height, image.height());
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      std::uint8_t* p = image.pixel(x, y);
      p[0] = static_cast<std::uint8_t>(rgb), p[1] = static_cast<std::uint8_t>(rgb >> 8);
      p[2] = static_cast<std::uint8_t>(rgb >> 16), p[3] = 255;
    }
}

void frame(graphics::PixelBuffer& image, const BoxRect& r, std::uint32_t rgb) {
  fill(image, {r.x, r.y, r.width, 1}, rgb);
  fill(image, {r.x, r.y + r.height - 1, r.width, 1}, rgb);
  fill(image, {r.x, r.y, 1, r.height}, rgb);
  fill(image, {r.x + r.width - 1, r.y, 1, r.height}, rgb);
}

std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = cp932::char_bytes(text, i);
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

BoxRect relative(const BoxRect& r, const BoxRect& to) { return {r.x - to.x, r.y - to.y, r.width, r.height}; }

}  // namespace

InputBoxPainter::InputBoxPainter(text::TextSystem& text) : text_(text) {}

text::FontSlot InputBoxPainter::look(int size, std::uint32_t rgb) const {
  text::FontSlot s;
  s.font = text_.fonts().default_font();
  s.size = s.height = size;
  s.colour_1 = s.colour_2 = rgb;
  s.gradient = 0;
  s.smoothing = 1;
  s.blend = 1;
  return s;
}

int InputBoxPainter::advance(std::string_view character, int size) {
  const text::Measure m = text_.renderer().render(kBoxSlot, look(size, kInk), character);
  return m.advance > 0 ? m.advance : (character.size() == 2 ? size : size / 2);
}

int InputBoxPainter::width_of(std::string_view text, int size) {
  int w = 0;
  for (std::string_view c : characters(text)) w += advance(c, size);
  return w;
}

int InputBoxPainter::draw(graphics::PixelBuffer& image, int x, int y, std::string_view text, int size,
                          std::uint32_t rgb) {
  const text::FontSlot s = look(size, rgb);
  const text::TextLook l = text::look_of(s);
  for (std::string_view c : characters(text)) {
    const text::Measure m = text_.renderer().render(kBoxSlot, s, c);
    text::compose_glyph(image, text_.renderer().cell(kBoxSlot), l, x, y);
    x += m.advance > 0 ? m.advance : (c.size() == 2 ? size : size / 2);
  }
  return x;
}

InputBoxLayout InputBoxPainter::layout(int sw, int sh, std::string_view prompt) {
  InputBoxLayout l;
  // Title, field and button rows, the gaps and one prompt line; a small
  // window takes a smaller font so that much still fits.
  auto needed = [](int f) {
    const int pad = std::max(f / 2, 3);
    return 3 * (f + pad) + 4 * pad + f + 2;
  };
  l.font = std::clamp(std::min(sw, sh) / 24, 10, 18);
  while (l.font > 6 && needed(l.font) > sh - 4) --l.font;
  const int f = l.font, pad = std::max(f / 2, 3);
  const int width = std::max(std::min(sw - 8, f * 22), 4 * f);
  // The prompt's lines, wrapped at the box's inner width ("\r" is dropped).
  const int inner = width - 2 * pad;
  std::string line;
  int line_width = 0;
  for (std::string_view c : characters(prompt)) {
    if (c == "\r") continue;
    if (c == "\n") {
      l.prompt_lines.push_back(std::move(line));
      line.clear(), line_width = 0;
      continue;
    }
    const int a = advance(c, f);
    if (line_width + a > inner && !line.empty()) {
      l.prompt_lines.push_back(std::move(line));
      line.clear(), line_width = 0;
    }
    line += c, line_width += a;
  }
  if (!line.empty() || l.prompt_lines.empty()) l.prompt_lines.push_back(std::move(line));
  const int row = f + 2;
  const int fixed = (f + pad) + pad + pad + (f + pad) + pad + (f + pad) + pad;  // title, gaps, field, button
  const int room = std::max((sh - 8 - fixed) / row, 1);
  if (static_cast<int>(l.prompt_lines.size()) > room) l.prompt_lines.resize(static_cast<std::size_t>(room));
  const int height = fixed + row * static_cast<int>(l.prompt_lines.size());
  l.box = {(sw - width) / 2, std::max((sh - height) / 2, 0), width, height};
  l.title = {l.box.x, l.box.y, width, f + pad};
  l.prompt_y = l.title.y + l.title.height + pad;
  const int field_y = l.prompt_y + row * static_cast<int>(l.prompt_lines.size()) + pad;
  l.field = {l.box.x + pad, field_y, inner, f + pad};
  const int ok_width = std::max(f * 4, width / 4);
  l.ok = {l.box.x + (width - ok_width) / 2, field_y + l.field.height + pad, ok_width, f + pad};
  return l;
}

void InputBoxPainter::paint(platform::Surface target, const InputBoxLayout& l, std::string_view caption,
                            const window::InputBoxEditor& editor, bool caret_shown) {
  if (target.empty() || l.box.width < 1 || l.box.height < 1) return;
  RecordingReporter quiet;
  auto made = graphics::PixelBuffer::allocate(l.box.width, l.box.height, quiet);
  if (!made) return;
  graphics::PixelBuffer& image = *made;
  const int f = l.font, pad = std::max(f / 2, 3);
  const BoxRect whole{0, 0, l.box.width, l.box.height};
  fill(image, whole, kFace);
  const BoxRect title = relative(l.title, l.box);
  fill(image, title, kTitle);
  draw(image, pad, title.y + pad / 2, caption, f, kTitleText);
  int y = l.prompt_y - l.box.y;
  for (const std::string& line : l.prompt_lines) {
    draw(image, pad, y, line, f, kInk);
    y += f + 2;
  }

  // The field: what lies before the caret, the composition, the rest.
  const BoxRect field = relative(l.field, l.box);
  fill(image, field, kField);
  frame(image, field, kFrame);
  const std::string_view text = editor.text();
  const std::string_view before = text.substr(0, editor.caret()), after = text.substr(editor.caret());
  const int caret_at = width_of(before, f) + width_of(editor.composition(), f);
  const int view = field.width - 2 * pad;
  const int scroll = std::max(caret_at - view, 0);
  {
    // Drawn into the field's own image so nothing spills past its frame.
    auto inside = graphics::PixelBuffer::allocate(std::max(view + 1, 1), f + 1, quiet);
    if (inside) {
      fill(*inside, {0, 0, inside->width(), inside->height()}, kField);
      int x = draw(*inside, -scroll, 0, before, f, kInk);
      const int composing = x;
      x = draw(*inside, x, 0, editor.composition(), f, kInk);
      if (x > composing) fill(*inside, {composing, f, x - composing, 1}, kInk);  // underline
      draw(*inside, x, 0, after, f, kInk);
      if (caret_shown) fill(*inside, {caret_at - scroll, 0, 1, f}, kInk);
      for (int r = 0; r < inside->height() && field.y + pad / 2 + r < field.y + field.height - 1; ++r)
        std::memcpy(image.pixel(field.x + pad, field.y + pad / 2 + r), inside->row(r),
                    static_cast<std::size_t>(std::min(inside->width(), field.width - pad - 1)) * 4);
    }
  }

  const BoxRect ok = relative(l.ok, l.box);
  fill(image, ok, kButton);
  frame(image, ok, kFrame);
  draw(image, ok.x + (ok.width - width_of("OK", f)) / 2, ok.y + pad / 2, "OK", f, kInk);
  frame(image, whole, kFrame);

  // Onto the game picture, clipped to the surface.
  for (int r = 0; r < l.box.height; ++r) {
    const int ty = l.box.y + r;
    if (ty < 0 || ty >= target.height) continue;
    const int x0 = std::max(l.box.x, 0), x1 = std::min(l.box.x + l.box.width, target.width);
    if (x1 <= x0) continue;
    std::memcpy(target.pixels + (static_cast<std::size_t>(ty) * static_cast<std::size_t>(target.width) +
                                 static_cast<std::size_t>(x0)) * 4,
                image.pixel(x0 - l.box.x, r), static_cast<std::size_t>(x1 - x0) * 4);
  }
}

}  // namespace kivra::engine
