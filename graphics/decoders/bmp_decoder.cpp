/*
 * Turns a Windows bitmap held in memory into a top-down BGRA picture. decode_bmp checks the fields
 * from read_header before it sizes the picture, then works out how many whole rows the bytes hold.
 * Each output row is written once, either by decode_row from a stored row or with filler when the
 * row is absent. This matters because a recycled buffer still holds its old pixels. decode_row has
 * no bounds checks of its own and relies on the row count and depth check made before it is
 * called.
 */
#include "graphics/decoders/bmp_decoder.h"

#include <array>
#include <cstring>

#include "base/byte_cursor.h"
#include "graphics/decoders/messages.h"

namespace kivra::decoders {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kMinInfoHeaderBytes = 40;
constexpr std::uint8_t kFiller[4] = {0x80, 0x80, 0x80, 0x00};

struct BmpHeader {
  std::uint32_t pixel_offset = 0;
  std::uint32_t info_size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t colours_used = 0;
};

// Reads fields at fixed offsets without testing the cursor, so the caller must first make sure
// that 54 bytes are there; the last field read ends at byte 50.
BmpHeader read_header(std::span<const std::uint8_t> bytes) {
  ByteCursor c(bytes);
  BmpHeader h;
  c.seek(10);
  h.pixel_offset = c.u32();
  h.info_size = c.u32();
  h.width = c.i32();
  h.height = c.i32();
  c.skip(2);  // planes
  h.bits = c.u16();
  h.compression = c.u32();
  // Jumps over the image size and the two resolution fields, which the decoder does not use.
  c.seek(46);
  h.colours_used = c.u32();
  return h;
}

// Palette entries as BGRA with alpha 255. Entries the palette does not hold
// (or that lie past the end of the file) stay opaque black.
std::array<std::uint8_t, 256 * 4> read_palette(std::span<const std::uint8_t> bytes,
                                               const BmpHeader& h) {
  std::array<std::uint8_t, 256 * 4> pal{};
  for (std::size_t i = 0; i < 256; ++i) pal[i * 4 + 3] = 0xFF;
  if (h.bits > 8) return pal;
  std::uint64_t limit = std::uint64_t{1} << h.bits;
  // A count of 0 means a full palette, and a larger count is cut to what the depth can index: at 4
  // bits, 0 and 300 both give 16 entries, while 10 gives 10.
  std::uint64_t entries = h.colours_used == 0 ? limit : std::min<std::uint64_t>(h.colours_used, limit);
  // Summed in 64 bits so that a huge info_size cannot wrap round to a small offset and pass the
  // bounds test below.
  std::uint64_t start = kFileHeaderBytes + std::uint64_t{h.info_size};
  for (std::uint64_t i = 0; i < entries; ++i) {
    std::uint64_t at = start + 4 * i;
    if (at + 4 > bytes.size()) break;
    // Only three bytes are copied; the fourth byte of a stored entry is ignored and the alpha of
    // 255 set above stays.
    std::memcpy(&pal[i * 4], bytes.data() + at, 3);
  }
  return pal;
}

void put_palette(std::uint8_t* dst, const std::array<std::uint8_t, 256 * 4>& pal, unsigned index) {
  std::memcpy(dst, &pal[index * 4], 4);
}

void decode_row(const std::uint8_t* src, std::uint8_t* dst, std::int32_t width, const BmpHeader& h,
                const std::array<std::uint8_t, 256 * 4>& pal) {
  switch (h.bits) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts by 5.
      for (std::int32_t x = 0; x < width; ++x, dst += 4)
        put_palette(dst, pal, (src[x >> 3] >> (7 - (x & 7))) & 1);
      break;
    case 4:
      for (std::int32_t x = 0; x < width; ++x, dst += 4)
        put_palette(dst, pal, (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4));
      break;
    case 8:
      for (std::int32_t x = 0; x < width; ++x, dst += 4) put_palette(dst, pal, src[x]);
      break;
    case 16:
      // 5-5-5 with the top bit unused; each field widened to 8 bits.
      for (std::int32_t x = 0; x < width; ++x, dst += 4, src += 2) {
        unsigned v = src[0] | (src[1] << 8);
        unsigned b = v & 31, g = (v >> 5) & 31, r = (v >> 10) & 31;
        // Repeating the top bits at the bottom spreads 0..31 over the full 0..255: 31 gives 248 |
        // 7 = 255, and 16 gives 128 | 4 = 132.
        dst[0] = static_cast<std::uint8_t>(b << 3 | b >> 2);
        dst[1] = static_cast<std::uint8_t>(g << 3 | g >> 2);
        dst[2] = static_cast<std::uint8_t>(r << 3 | r >> 2);
        dst[3] = 0xFF;
      }
      break;
    case 24:
      for (std::int32_t x = 0; x < width; ++x, dst += 4, src += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 0xFF;
      }
      break;
    case 32:
      // Copied as stored; fully transparent pixels become the filler here
      // rather than in a second pass.
      for (std::int32_t x = 0; x < width; ++x, dst += 4, src += 4) {
        if (src[3] == 0)
          std::memcpy(dst, kFiller, 4);
        else
          std::memcpy(dst, src, 4);
      }
      break;
    default:
      break;
  }
}

// Must accept only depths that decode_row has a case for, since its default case would leave old
// buffer contents in the row. A 16-bit file with a non-zero compression is not decoded and ends up
// as a transparent picture, not as a failure.
bool depth_decoded(const BmpHeader& h) {
  switch (h.bits) {
    case 1: case 4: case 8: case 24: case 32: return true;
    case 16: return h.compression == 0;
    default: return false;
  }
}

}  // namespace

DecodedImage decode_bmp(std::span<const std::uint8_t> bytes, std::string_view name,
                        std::vector<std::uint8_t> recycled) {
  DecodedImage out;
  // Taken over before the first check so that the failure returns hand the buffer back too.
  out.pixels = std::move(recycled);
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
    return fail(out, DecodeStatus::report(kMsgNotBitmap, name));
  if (bytes.size() < kFileHeaderBytes + kMinInfoHeaderBytes)
    return fail(out, DecodeStatus::report(kMsgNotBitmap, name));
  BmpHeader h = read_header(bytes);
  if (h.pixel_offset <= 10) return fail(out, DecodeStatus::report(kMsgBadPixelOffset, name));
  // Smaller (OS/2) headers place the fields elsewhere.
  if (h.info_size < kMinInfoHeaderBytes) return fail(out, DecodeStatus::report(kMsgNotBitmap, name));
  if (h.width > kMaxImageSide || h.height > kMaxImageSide)
    return fail(out, DecodeStatus::report(kMsgImageTooLarge, name));
  if (h.height < 0) return fail(out, DecodeStatus::report(kMsgTopDownBitmap, name));
  if (h.width <= 0 || h.height == 0) return fail(out, DecodeStatus::report(kMsgNotBitmap, name));
  if ((h.bits == 4 || h.bits == 8) && h.compression != 0)
    return fail(out, DecodeStatus::report(kMsgCompressedBitmap, name, false));

  // The side limits were tested above, so the size is set directly, without begin_picture.
  size_picture(out, h.width, h.height);
  out.has_alpha = h.bits == 32;
  const std::size_t width = static_cast<std::size_t>(h.width);
  const std::size_t height = static_cast<std::size_t>(h.height);
  // Stored rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31)
  // / 32 = 4 words, so 16 bytes.
  const std::size_t stride = (width * h.bits + 31) / 32 * 4;
  std::size_t rows_present = 0;
  // The depth test comes first because a depth of 0 would make stride 0 and the division invalid;
  // the offset test keeps the subtraction from wrapping. A partial row is dropped: 100 bytes at a
  // stride of 16 give 6 rows.
  if (depth_decoded(h) && h.pixel_offset < bytes.size())
    rows_present = std::min(height, (bytes.size() - h.pixel_offset) / stride);

  const auto pal = read_palette(bytes, h);
  for (std::size_t r = 0; r < rows_present; ++r)
    decode_row(bytes.data() + h.pixel_offset + r * stride, out.row(static_cast<std::int32_t>(height - 1 - r)),
               h.width, h, pal);
  // Rows the file does not hold (cut short, or a depth we do not decode) are
  // transparent: the top rows, since rows are stored bottom first.
  for (std::size_t y = 0; y < height - rows_present; ++y) {
    std::uint8_t* dst = out.row(static_cast<std::int32_t>(y));
    for (std::size_t x = 0; x < width; ++x) std::memcpy(dst + 4 * x, kFiller, 4);
  }
  if (rows_present < height) {
    out.has_alpha = true;  // so the missing rows stay see-through
    if (depth_decoded(h)) out.warning = "bitmap cut short: rows missing";
  }
  return out;
}

}  // namespace kivra::decoders
