/*
 * Builds encoded pictures in memory for the decoder tests and brings results into a comparable
 * form. Recipes or raw pixels go in and whole files come out as byte vectors: PNG, JPEG and WebP
 * through their libraries, BMP and GIF field by field with ByteWriter. Bgra is the common form, 4
 * bytes a pixel without row padding. A decoded image passes through picture_of and a source
 * picture through normalised, and first_difference then compares the two.
 */
#include "tests/decoders/test_images.h"
#include "tests/libjpeg_reference.h"

#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "base/byte_writer.h"

namespace kivra::decoders::test {

std::uint32_t Bgra::at(int x, int y) const {
  const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

Bgra pattern_picture(int width, int height, bool with_clear) {
  Bgra b{width, height, Bytes(static_cast<std::size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &b.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 7 + y * 3);
      p[1] = static_cast<std::uint8_t>(x * 2 + y * 11);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      // With `with_clear`, pixels where x + y is a multiple of 5 get alpha 0, such as (3, 2). The
      // rest stay between 249 and 255, so (1, 1) has 252. Clear pixels keep their colour bytes,
      // which is why comparisons go through normalised().
      p[3] = with_clear && (x + y) % 5 == 0 ? 0 : static_cast<std::uint8_t>(255 - (x + 2 * y) % 7);
    }
  return b;
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string data_path(const std::string& name) {
  return std::string(KIVRA_SOURCE_DIR) + "/tests/decoders/data/" + name;
}

Bgra read_pnm(const std::string& path) {
  Bytes raw = read_file(path);
  std::string text(raw.begin(), raw.end());
  Bgra out;
  std::size_t data_at = 0;
  int depth = 3;
  if (text.rfind("P6", 0) == 0) {
    std::istringstream s(text);
    std::string magic;
    int maxval;
    s >> magic >> out.width >> out.height >> maxval;
    // tellg() stands on the single whitespace byte after maxval, and the samples start one
    // further. For "P6\n4 2\n255\n" that is 10, so the data begins at 11. Skipping more whitespace
    // could swallow samples that look like blanks.
    data_at = static_cast<std::size_t>(s.tellg()) + 1;
  } else if (text.rfind("P7", 0) == 0) {
    std::size_t end = text.find("ENDHDR\n");
    std::istringstream s(text.substr(0, end));
    std::string key;
    // Reads word by word. The magic, MAXVAL, TUPLTYPE and their values match no key and simply
    // fall through.
    while (s >> key) {
      if (key == "WIDTH") s >> out.width;
      else if (key == "HEIGHT") s >> out.height;
      else if (key == "DEPTH") s >> depth;
    }
    data_at = end + 7;
  } else {
    throw std::runtime_error("not a PPM/PAM: " + path);
  }
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  for (std::size_t i = 0; i < static_cast<std::size_t>(out.width) * out.height; ++i) {
    const std::uint8_t* src = raw.data() + data_at + i * depth;
    out.pixels[i * 4 + 0] = src[2];
    out.pixels[i * 4 + 1] = src[1];
    out.pixels[i * 4 + 2] = src[0];
    out.pixels[i * 4 + 3] = depth == 4 ? src[3] : 255;
  }
  return out;
}

namespace {
void png_append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Output is already in memory, so there is nothing to flush. A null pointer would select libpng's
// default, which treats the io pointer as a FILE.
void png_flush(png_structp) {}
}  // namespace

Bytes encode_png(const PngRecipe& recipe) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, png_append, png_flush);
  png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bit_depth, recipe.colour_type,
               recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // Takes whole triples; one or two leftover bytes at the end are dropped.
  for (std::size_t i = 0; i + 2 < recipe.palette_rgb.size(); i += 3)
    palette.push_back({recipe.palette_rgb[i], recipe.palette_rgb[i + 1], recipe.palette_rgb[i + 2]});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_color_16 key{};
  if (!recipe.trns.empty()) {
    if (recipe.colour_type == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(png, info, recipe.trns.data(), static_cast<int>(recipe.trns.size()), nullptr);
    } else {
      // A key is stored high byte first, so 0x12, 0x34 gives 0x1234. Grey needs 2 bytes in trns
      // and RGB needs 6.
      auto v16 = [&](std::size_t i) -> png_uint_16 {
        return static_cast<png_uint_16>(recipe.trns[i] << 8 | recipe.trns[i + 1]);
      };
      if (recipe.colour_type == PNG_COLOR_TYPE_GRAY) key.gray = v16(0);
      else key.red = v16(0), key.green = v16(2), key.blue = v16(4);
      png_set_tRNS(png, info, nullptr, 0, &key);
    }
  }
  png_write_info(png, info);
  // The row size follows from the header set above: 3 pixels of 2 bits take 1 byte. recipe.rows
  // must hold this many bytes for each row. Interlaced files get full rows too, since
  // png_write_image picks out the pixels of each pass itself.
  std::size_t row_bytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows(recipe.height);
  for (int y = 0; y < recipe.height; ++y)
    rows[y] = const_cast<png_bytep>(recipe.rows.data() + row_bytes * y);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes encode_jpeg(int width, int height, int components, const Bytes& samples, int quality,
                  bool progressive) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // Null and 0 make jpeg_mem_dest allocate the buffer itself. The final pointer and size are set
  // by jpeg_finish_compress, so the copy comes after it, and the buffer is released with free.
  unsigned char* mem = nullptr;
  unsigned long mem_size = 0;
  jpeg_mem_dest(&c, &mem, &mem_size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  // Must be set before jpeg_set_defaults, which derives the stored colour space from it. Quality
  // and progression come later because the defaults would overwrite them.
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() +
                                        static_cast<std::size_t>(c.next_scanline) * width * components);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  Bytes out(mem, mem + mem_size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

Bgra reference_jpeg(const Bytes& jpeg) {
  Bgra out;
  const kivra::test::JpegSize size = kivra::test::libjpeg_decode(jpeg, false, out.pixels);
  out.width = size.width;
  out.height = size.height;
  return out;
}

Bytes encode_webp_lossless(const Bgra& picture) {
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  // Keeps the colour under alpha-0 pixels, which the encoder may otherwise change to compress
  // better.
  config.exact = 1;
  config.method = 0;
  WebPPicture pic;
  WebPPictureInit(&pic);
  // Set before the import so the pixels stay ARGB; otherwise they would be converted to YUV and
  // lose exactness.
  pic.use_argb = 1;
  pic.width = picture.width;
  pic.height = picture.height;
  WebPPictureImportBGRA(&pic, picture.pixels.data(), picture.width * 4);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  pic.writer = WebPMemoryWrite;
  pic.custom_ptr = &writer;
  if (!WebPEncode(&config, &pic)) throw std::runtime_error("WebP encoding failed");
  Bytes out(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  WebPPictureFree(&pic);
  return out;
}

Bytes encode_bmp(const BmpRecipe& recipe) {
  // File header, info header, then palette: a 40-byte header with 256 palette entries gives 14 +
  // 40 + 1024 = 1078.
  const std::uint32_t offset =
      recipe.pixel_offset.value_or(14 + recipe.info_size + static_cast<std::uint32_t>(recipe.palette_bgrx.size()));
  ByteWriter w;
  w.raw(std::string_view("BM"));
  w.u32(static_cast<std::uint32_t>(offset + recipe.pixel_rows.size()));
  w.u32(0);
  w.u32(offset);
  w.u32(recipe.info_size);
  w.i32(recipe.width);
  w.i32(recipe.height);
  w.u16(1);
  w.u16(static_cast<std::uint16_t>(recipe.bits));
  w.u32(recipe.compression);
  w.u32(static_cast<std::uint32_t>(recipe.pixel_rows.size()));
  w.u32(2835);
  w.u32(2835);
  w.u32(recipe.colours_used);
  w.u32(0);
  // Extends the 40 bytes of fields to a larger header with zeros. info_size must be at least 40,
  // as the unsigned difference would wrap below that.
  w.zeros(recipe.info_size - 40);
  // A pixel_offset beyond the palette leaves a zero-filled gap. A smaller one adds no padding, so
  // the field then points into the header or palette.
  w.raw(recipe.palette_bgrx);
  while (w.size() < offset) w.u8(0);
  w.raw(recipe.pixel_rows);
  return w.take();
}

Bytes bmp_rows(int width, int height, int bits, const std::vector<std::uint32_t>& values) {
  // Rounds the row up to 32 bits: 3 pixels of 24 bits are 72 bits and take 12 bytes.
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  Bytes out(stride * height, 0);
  for (int r = 0; r < height; ++r) {
    int y = height - 1 - r;
    std::uint8_t* row = out.data() + stride * r;
    for (int x = 0; x < width; ++x) {
      std::uint32_t v = values[static_cast<std::size_t>(y) * width + x];
      switch (bits) {
        // The leftmost pixel sits in the highest bits, here and for 4 bits. Pixels are OR-ed in,
        // which relies on the buffer starting as zeros.
        case 1: row[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8)); break;
        case 4: row[x / 2] |= static_cast<std::uint8_t>((v & 15) << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = static_cast<std::uint8_t>(v); break;
        case 16:
          row[x * 2] = static_cast<std::uint8_t>(v);
          row[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
          break;
        case 24:
          for (int i = 0; i < 3; ++i) row[x * 3 + i] = static_cast<std::uint8_t>(v >> (8 * i));
          break;
        case 32:
          for (int i = 0; i < 4; ++i) row[x * 4 + i] = static_cast<std::uint8_t>(v >> (8 * i));
          break;
      }
    }
  }
  return out;
}

// Greedy LZW: extends the current prefix while the table knows it, otherwise emits it and records
// the longer string. Codes below `clear` are the indices themselves, so each index must be under 1
// << min_code_size; clear + 1 ends the data and clear + 2 is the first free code. With size 8, the
// indices 1, 1, 1 give the codes 256, 1, 258, 257. An empty run gives just clear and end.
Bytes gif_lzw_blocks(const std::vector<std::uint8_t>& indices, int min_code_size) {
  const int clear = 1 << min_code_size;
  Bytes packed;
  std::uint32_t bits = 0;
  int bit_count = 0;
  int width = min_code_size + 1;
  auto emit = [&](int code) {
    // Codes are packed from the lowest bit up. At most 7 bits wait here when a code of up to 12
    // bits arrives, so 32 bits are enough.
    bits |= static_cast<std::uint32_t>(code) << bit_count;
    bit_count += width;
    while (bit_count >= 8) {
      packed.push_back(static_cast<std::uint8_t>(bits));
      bits >>= 8;
      bit_count -= 8;
    }
  };
  std::unordered_map<std::uint32_t, int> table;
  int next = clear + 2;
  emit(clear);
  if (!indices.empty()) {
    int prefix = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
      std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | indices[i];
      auto it = table.find(key);
      if (it != table.end()) {
        prefix = it->second;
        continue;
      }
      emit(prefix);
      table[key] = next++;
      // At 9 bits this triggers once code 512 has been assigned and next is 513, because the next
      // code sent may be 512 and needs 10 bits. A decoder builds its table one entry behind, so it
      // has just filled 511 and widens at the same point.
      if (next > (1 << width) && width < 12) ++width;
      if (next == 4096) {
        // Codes end at 4095, so the table starts over. The clear code must go out before the width
        // is reset, since the decoder still reads it at 12 bits.
        emit(clear);
        table.clear();
        next = clear + 2;
        width = min_code_size + 1;
      }
      prefix = indices[i];
    }
    emit(prefix);
  }
  emit(clear + 1);
  if (bit_count > 0) packed.push_back(static_cast<std::uint8_t>(bits));
  Bytes out;
  // Data travels in blocks of up to 255 bytes behind a length byte: 600 bytes become 255, 255 and
  // 90. The zero length added after the loop ends the chain.
  for (std::size_t i = 0; i < packed.size(); i += 255) {
    std::size_t n = std::min<std::size_t>(255, packed.size() - i);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), packed.begin() + i, packed.begin() + i + n);
  }
  out.push_back(0);
  return out;
}

namespace {
// A GIF table holds 2 << k entries, and this finds the smallest k that fits: 2 entries give 0, 3
// give 1, 256 give 7.
int table_bits(std::size_t entries) {
  int k = 0;
  while ((std::size_t{2} << k) < entries) ++k;
  return k;
}
void write_table(ByteWriter& w, const std::vector<std::uint8_t>& rgb) {
  int k = table_bits(rgb.size() / 3);
  w.raw(rgb);
  // Fills the table up to the size announced by k: 3 entries are stored as 4, with 3 zero bytes
  // added.
  w.zeros((std::size_t{2} << k) * 3 - rgb.size());
}
}  // namespace

Bytes encode_gif(const GifRecipe& recipe) {
  ByteWriter w;
  w.raw(std::string_view("GIF89a"));
  w.u16(static_cast<std::uint16_t>(recipe.width));
  w.u16(static_cast<std::uint16_t>(recipe.height));
  bool global = !recipe.global_table.empty();
  // 0x80 announces the global table and the low three bits give its size, so two entries make
  // 0xF0.
  w.u8(static_cast<std::uint8_t>(global ? 0x80 | 0x70 | table_bits(recipe.global_table.size() / 3) : 0));
  w.u8(0);
  w.u8(0);
  if (global) write_table(w, recipe.global_table);
  if (recipe.comment) {
    // The explicit length keeps the final zero byte, which ends the comment's block chain; without
    // it the view would stop before that zero.
    w.raw(std::string_view("\x21\xFE\x05hello\x00", 9));
  }
  for (const GifFrame& f : recipe.frames) {
    if (f.transparent_index) {
      w.raw(std::string_view("\x21\xF9\x04", 3));
      w.u8(1);
      w.u16(0);
      w.u8(static_cast<std::uint8_t>(*f.transparent_index));
      w.u8(0);
    } else {
      // An explicit "no transparency" control block, as animations carry.
      w.raw(std::string_view("\x21\xF9\x04\x00\x00\x00\x00\x00", 8));
    }
    w.u8(0x2C);
    w.u16(static_cast<std::uint16_t>(f.left));
    w.u16(static_cast<std::uint16_t>(f.top));
    w.u16(static_cast<std::uint16_t>(f.width));
    w.u16(static_cast<std::uint16_t>(f.height));
    bool local = !f.local_table.empty();
    w.u8(static_cast<std::uint8_t>((local ? 0x80 | table_bits(f.local_table.size() / 3) : 0) |
                                   (f.interlaced ? 0x40 : 0)));
    if (local) write_table(w, f.local_table);
    std::vector<std::uint8_t> order = f.indices;
    if (f.interlaced) {
      order.clear();
      // Rows are stored in four passes; a height of 8 gives the order 0, 4, 2, 6, 1, 3, 5, 7.
      // f.indices stays top row first, so tests describe interlaced and plain frames alike.
      const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
      for (int p = 0; p < 4; ++p)
        for (int y = starts[p]; y < f.height; y += steps[p])
          order.insert(order.end(), f.indices.begin() + y * f.width, f.indices.begin() + (y + 1) * f.width);
    }
    w.u8(static_cast<std::uint8_t>(f.min_code_size));
    w.raw(gif_lzw_blocks(order, f.min_code_size));
  }
  w.u8(0x3B);
  return w.take();
}

}  // namespace kivra::decoders::test

namespace kivra::decoders::test {

Bgra normalised(Bgra picture) {
  normalise_transparent(picture.pixels);
  return picture;
}

Bgra picture_of(const DecodedImage& image) {
  Bgra b{image.width, image.height, {}};
  // Copies just the picture area, so spare bytes at the end of the decoder's buffer take no part
  // in a comparison.
  std::size_t n = static_cast<std::size_t>(image.width) * image.height * 4;
  b.pixels.assign(image.pixels.begin(), image.pixels.begin() + static_cast<std::ptrdiff_t>(n));
  return b;
}

std::string first_difference(const Bgra& got, const Bgra& want) {
  char buf[128];
  // Sizes are compared first because the loop reads both pictures with the same x and y, which
  // would run outside a smaller `want`.
  if (got.width != want.width || got.height != want.height) {
    std::snprintf(buf, sizeof buf, "size %dx%d vs %dx%d", got.width, got.height, want.width, want.height);
    return buf;
  }
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (got.at(x, y) != want.at(x, y)) {
        std::snprintf(buf, sizeof buf, "pixel %d,%d: %08x vs %08x", x, y, got.at(x, y), want.at(x, y));
        return buf;
      }
  return {};
}

}  // namespace kivra::decoders::test
