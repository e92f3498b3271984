#pragma once
// Picture makers for the decoder tests: PNG and JPEG through the libraries'
// own encoders, lossless WebP, and hand-laid BMP and GIF files (the GIF with
// our own LZW encoder), plus a reader for the committed PPM/PAM sources.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivra::decoders::test {

using Bytes = std::vector<std::uint8_t>;

// A plain picture: width * height pixels as B, G, R, A bytes, top row first.
struct Bgra {
  int width = 0, height = 0;
  Bytes pixels;
  std::uint32_t at(int x, int y) const;
};
// A deterministic picture with every alpha the pattern gives (some zero
// when `with_clear` is set).
Bgra pattern_picture(int width, int height, bool with_clear = false);

Bytes read_file(const std::string& path);
std::string data_path(const std::string& name);  // tests/decoders/data/<name>
// P6 (RGB, alpha 255) or P7 RGB_ALPHA.
Bgra read_pnm(const std::string& path);

// PNG: `rows` holds the samples as libpng takes them (packed, 16-bit big-endian).
struct PngRecipe {
  int width = 1, height = 1;
  int colour_type = 6;  // PNG_COLOR_TYPE_*
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<std::uint8_t> palette_rgb;  // colour type 3
  std::vector<std::uint8_t> trns;         // palette alphas, or a grey/RGB 16-bit key as bytes
  Bytes rows;
};
Bytes encode_png(const PngRecipe& recipe);

// JPEG: components 1 (grey), 3 (RGB) or 4 (CMYK, stored with Adobe's inverted inks).
Bytes encode_jpeg(int width, int height, int components, const Bytes& samples, int quality = 95,
                  bool progressive = false);
// libjpeg-turbo's own decode of a three- or one-component JPEG to BGRA.
Bgra reference_jpeg(const Bytes& jpeg);

Bytes encode_webp_lossless(const Bgra& picture);

// BMP with a 40-byte (or larger) header. `pixel_rows` are the stored rows,
// bottom row first, already padded.
struct BmpRecipe {
  int width = 1, height = 1;
  int bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t colours_used = 0;
  std::uint32_t info_size = 40;
  std::vector<std::uint8_t> palette_bgrx;  // 4 bytes an entry
  Bytes pixel_rows;
  std::optional<std::uint32_t> pixel_offset;  // default: right after the palette
};
Bytes encode_bmp(const BmpRecipe& recipe);
// Stored rows for a depth, bottom row first, from per-pixel values (palette
// indices, or B,G,R(,A) bytes for 24/32 bits), padded to 4 bytes.
Bytes bmp_rows(int width, int height, int bits, const std::vector<std::uint32_t>& values_top_first);

struct GifFrame {
  int left = 0, top = 0, width = 1, height = 1;
  std::vector<std::uint8_t> indices;      // width * height, top row first
  std::vector<std::uint8_t> local_table;  // RGB triples; empty: none
  bool interlaced = false;
  int min_code_size = 8;
  std::optional<int> transparent_index;   // written as a graphic control extension
};
struct GifRecipe {
  int width = 1, height = 1;
  std::vector<std::uint8_t> global_table;  // RGB triples; 2^k entries or empty
  std::vector<GifFrame> frames;
  bool comment = false;  // a comment extension before the first frame
};
Bytes encode_gif(const GifRecipe& recipe);
// The LZW data sub-blocks of a run of indices (what follows the code size byte).
Bytes gif_lzw_blocks(const std::vector<std::uint8_t>& indices, int min_code_size);

}  // namespace kivra::decoders::test

#include "graphics/decoders/decoded_image.h"

namespace kivra::decoders::test {

// The picture as the decoders hand it back: alpha-0 pixels become the filler.
Bgra normalised(Bgra picture);
// The picture area of a decoded image as a Bgra.
Bgra picture_of(const DecodedImage& image);
// Index of the first differing pixel as "x,y: got vs want", or empty.
std::string first_difference(const Bgra& got, const Bgra& want);

}  // namespace kivra::decoders::test
