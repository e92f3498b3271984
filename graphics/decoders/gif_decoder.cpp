#include "graphics/decoders/gif_decoder.h"

#include <array>
#include <cstring>

#include "base/byte_cursor.h"
#include "graphics/decoders/gif_lzw.h"

namespace kivra::decoders {

namespace {

constexpr std::uint8_t kImageIntroducer = 0x2C;
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kCommentLabel = 0xFE;
constexpr std::uint8_t kPlainTextLabel = 0x01;
constexpr std::uint8_t kApplicationLabel = 0xFF;
constexpr std::uint8_t kFiller[4] = {0x80, 0x80, 0x80, 0x00};

using ColourTable = std::array<std::uint8_t, 256 * 3>;  // red, green, blue

bool read_colour_table(ByteCursor& c, std::uint8_t flags, ColourTable& table) {
  std::size_t entries = std::size_t{2} << (flags & 7);
  auto bytes = c.take(entries * 3);
  if (!c.ok()) return false;
  std::memcpy(table.data(), bytes.data(), bytes.size());
  return true;
}

struct Transparency {
  bool on = false;
  std::uint8_t index = 0;
};

struct ImageDescriptor {
  std::uint32_t left = 0, top = 0, width = 0, height = 0;
  std::uint8_t flags = 0;
  bool interlaced() const { return flags & 0x40; }
  bool local_table() const { return flags & 0x80; }
};

// Row order of an image: straight down, or the four interlace passes.
class RowOrder {
public:
  RowOrder(std::uint32_t height, bool interlaced) : height_(height), interlaced_(interlaced) {
    if (interlaced_) settle();
  }
  std::uint32_t row() const { return y_; }
  bool done() const { return y_ >= height_; }
  void advance() {
    if (!interlaced_) {
      ++y_;
      return;
    }
    y_ += kStep[pass_];
    settle();
  }

private:
  // Moves to the next pass while the current one has run off the bottom.
  void settle() {
    while (pass_ < 4 && y_ >= height_) {
      if (++pass_ == 4) return;
      y_ = kStart[pass_];
    }
    if (pass_ == 4) y_ = height_;
  }
  static constexpr std::uint32_t kStart[4] = {0, 4, 2, 1};
  static constexpr std::uint32_t kStep[4] = {8, 8, 4, 2};
  std::uint32_t height_;
  bool interlaced_;
  std::uint32_t y_ = 0;
  int pass_ = 0;
};

// Draws the first image's indices into the screen, clipped to it, counting
// the screen pixels drawn (each at most once).
bool draw_first_image(ByteCursor& c, const ImageDescriptor& d, const ColourTable& table,
                      Transparency t, DecodedImage& out, int min_code_size, std::size_t& drawn) {
  std::array<std::uint8_t, 256 * 4> bgra{};
  for (std::size_t i = 0; i < 256; ++i) {
    bgra[i * 4 + 0] = table[i * 3 + 2];
    bgra[i * 4 + 1] = table[i * 3 + 1];
    bgra[i * 4 + 2] = table[i * 3 + 0];
    bgra[i * 4 + 3] = 0xFF;
  }
  if (t.on) std::memcpy(&bgra[t.index * 4], kFiller, 4);

  const std::uint32_t screen_w = static_cast<std::uint32_t>(out.width);
  const std::uint32_t screen_h = static_cast<std::uint32_t>(out.height);
  RowOrder rows(d.height, d.interlaced());
  std::uint32_t x = 0;
  auto sink = [&](std::uint8_t index) {
    if (d.width == 0 || rows.done()) return false;
    std::uint32_t sx = d.left + x, sy = d.top + rows.row();
    if (sx < screen_w && sy < screen_h) {
      std::memcpy(out.row(static_cast<std::int32_t>(sy)) + 4 * static_cast<std::size_t>(sx),
                  &bgra[index * 4], 4);
      ++drawn;
    }
    if (++x == d.width) {
      x = 0;
      rows.advance();
    }
    return !rows.done();
  };
  return decode_gif_lzw(c, min_code_size, sink);
}

}  // namespace

DecodedImage decode_gif(std::span<const std::uint8_t> bytes, std::string_view name,
                        std::vector<std::uint8_t> recycled) {
  DecodedImage out;
  out.pixels = std::move(recycled);
  ByteCursor c(bytes);
  c.skip(6);  // signature and version
  std::uint16_t screen_w = c.u16();
  std::uint16_t screen_h = c.u16();
  std::uint8_t screen_flags = c.u8();
  c.skip(2);  // background index, aspect
  if (!c.ok()) return fail(out, DecodeStatus::quiet("GIF header cut short"));
  if (!begin_picture(out, screen_w, screen_h, name)) return out;
  for (std::uint8_t* p = out.pixels.data(), *e = p + out.picture().size(); p < e; p += 4)
    std::memcpy(p, kFiller, 4);

  ColourTable table{};
  if ((screen_flags & 0x80) && !read_colour_table(c, screen_flags, table))
    return fail(out, DecodeStatus::quiet("GIF colour table cut short"));

  Transparency last;        // from the latest graphic control extension
  Transparency first_image; // the one in force for the first image
  bool have_image = false;
  bool cut_short = true;    // cleared when the trailer is reached
  std::size_t drawn = 0;    // screen pixels the first image set
  for (;;) {
    std::uint8_t introducer = c.u8();
    if (!c.ok()) {
      if (have_image) break;
      return fail(out, DecodeStatus::quiet("GIF ends before its first image"));
    }
    if (introducer == kTrailer) {
      cut_short = false;
      break;
    }
    if (introducer == kExtensionIntroducer) {
      std::uint8_t label = c.u8();
      if (label == kGraphicControlLabel) {
        // Honour the block's own size: fields it does not hold are off.
        std::uint8_t size = c.u8();
        auto fixed = c.take(size);
        last = {};
        if (c.ok() && size >= 1) last.on = fixed[0] & 1;
        if (c.ok() && size >= 4) last.index = fixed[3];
        // The fixed part was read; what follows are its sub-blocks.
      } else if (label != kCommentLabel && label != kPlainTextLabel && label != kApplicationLabel) {
        if (!c.ok() && have_image) break;
        return fail(out, DecodeStatus::quiet("GIF extension of an unknown kind"));
      }
      // Elsewhere the fixed part has the form of a sub-block, so one walk
      // skips it with the data that follows.
      if (!skip_gif_sub_blocks(c)) {
        if (have_image) break;
        return fail(out, DecodeStatus::quiet("GIF extension cut short"));
      }
      continue;
    }
    if (introducer != kImageIntroducer)
      return fail(out, DecodeStatus::quiet("GIF block of an unknown kind"));

    ImageDescriptor d;
    d.left = c.u16();
    d.top = c.u16();
    d.width = c.u16();
    d.height = c.u16();
    d.flags = c.u8();
    if (!have_image) {
      if (d.local_table() && !read_colour_table(c, d.flags, table))
        return fail(out, DecodeStatus::quiet("GIF image cut short"));
      std::uint8_t min_code_size = c.u8();
      if (!c.ok()) return fail(out, DecodeStatus::quiet("GIF image cut short"));
      if (min_code_size < 1 || min_code_size > 8)
        return fail(out, DecodeStatus::quiet("GIF code size out of range"));
      have_image = true;
      first_image = last;
      if (!draw_first_image(c, d, table, first_image, out, min_code_size, drawn)) break;
    } else {
      // Later frames are never shown: step over them without decoding.
      if (d.local_table()) c.skip((std::size_t{2} << (d.flags & 7)) * 3);
      c.skip(1);  // minimum code size
      if (!skip_gif_sub_blocks(c)) break;
    }
  }
  // Screen pixels left undrawn (outside the first image, or past the end of
  // its data) are transparent, so the flag must let them show through.
  const bool undrawn = drawn < static_cast<std::size_t>(screen_w) * screen_h;
  out.has_alpha = first_image.on || last.on || undrawn;
  if (cut_short) out.warning = "GIF ends without its trailer";
  return out;
}

}  // namespace kivra::decoders
