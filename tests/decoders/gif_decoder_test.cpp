#include "graphics/decoders/gif_decoder.h"

#include <gtest/gtest.h>

#include "base/byte_writer.h"
#include "graphics/decoders/messages.h"
#include "tests/decoders/test_images.h"

namespace kivra::decoders {
namespace {

using test::Bytes;
using test::GifFrame;
using test::GifRecipe;

// A table of n colours: entry i is (i, 255 - i, i * 3) as RGB.
std::vector<std::uint8_t> ramp_table(int n) {
  std::vector<std::uint8_t> t;
  for (int i = 0; i < n; ++i)
    t.insert(t.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i * 3)});
  return t;
}
std::uint32_t ramp_colour(int i) {
  return 0xFF000000u | static_cast<std::uint32_t>(i) << 16 | static_cast<std::uint32_t>(255 - i) << 8 |
         static_cast<std::uint8_t>(i * 3);
}

std::vector<std::uint8_t> noise_indices(int count, int modulo, std::uint32_t seed) {
  std::vector<std::uint8_t> v;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    v.push_back(static_cast<std::uint8_t>((seed >> 16) % modulo));
  }
  return v;
}

// Code sizes 2..8 over pictures large enough to widen codes to 12 bits and
// fill the table (which makes our encoder send clear codes mid-stream).
TEST(GifDecoder, DecodesEveryCodeSizeAndFullTables) {
  for (int m = 2; m <= 8; ++m) {
    SCOPED_TRACE(m);
    const int w = 150, h = 90, colours = 1 << m;
    GifRecipe s{.width = w, .height = h, .global_table = ramp_table(colours)};
    s.frames.push_back({.width = w, .height = h, .indices = noise_indices(w * h, colours, m),
                        .min_code_size = m});
    auto r = decode_gif(test::encode_gif(s), "n.gif");
    ASSERT_TRUE(r.ok()) << r.status.text;
    EXPECT_FALSE(r.has_alpha);
    for (int i = 0; i < w * h; ++i)
      ASSERT_EQ(r.pixel(i % w, i / w), ramp_colour(s.frames[0].indices[i])) << i;
  }
}

TEST(GifDecoder, InterlacedEqualsPlain) {
  for (int h : {1, 2, 3, 5, 8, 9, 17}) {
    GifRecipe s{.width = 7, .height = h, .global_table = ramp_table(64)};
    s.frames.push_back({.width = 7, .height = h, .indices = noise_indices(7 * h, 64, h)});
    auto plain = decode_gif(test::encode_gif(s), "p.gif");
    s.frames[0].interlaced = true;
    auto inter = decode_gif(test::encode_gif(s), "i.gif");
    ASSERT_TRUE(plain.ok() && inter.ok()) << h;
    EXPECT_EQ(test::first_difference(test::picture_of(inter), test::picture_of(plain)), "") << h;
  }
}

TEST(GifDecoder, TransparentIndexClearsExactlyThosePixels) {
  GifRecipe s{.width = 4, .height = 2, .global_table = ramp_table(4)};
  s.frames.push_back({.width = 4, .height = 2, .indices = {0, 1, 2, 3, 3, 2, 1, 0}, .min_code_size = 2,
                      .transparent_index = 2});
  auto r = decode_gif(test::encode_gif(s), "t.gif");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.has_alpha);
  for (int i = 0; i < 8; ++i) {
    int index = s.frames[0].indices[i];
    EXPECT_EQ(r.pixel(i % 4, i / 4), index == 2 ? kTransparentFiller : ramp_colour(index)) << i;
  }
}

// Only the first frame is drawn; the alpha flag is the first frame's
// transparency or the last control block's.
TEST(GifDecoder, AnimationShowsItsFirstFrameAndAlphaFlagFollowsEitherEnd) {
  struct Case {
    std::optional<int> first, second;
    bool has_alpha;
    bool first_clear;  // index 1 of the first frame is transparent
  };
  const Case cases[] = {{std::nullopt, std::nullopt, false, false},
                        {1, std::nullopt, true, true},
                        {std::nullopt, 1, true, false},
                        {1, 1, true, true}};
  for (const auto& c : cases) {
    GifRecipe s{.width = 2, .height = 1, .global_table = ramp_table(4)};
    s.frames.push_back({.width = 2, .height = 1, .indices = {0, 1}, .min_code_size = 2,
                        .transparent_index = c.first});
    s.frames.push_back({.width = 2, .height = 1, .indices = {3, 3}, .min_code_size = 2,
                        .transparent_index = c.second});
    auto r = decode_gif(test::encode_gif(s), "anim.gif");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.has_alpha, c.has_alpha);
    EXPECT_EQ(r.pixel(0, 0), ramp_colour(0));
    EXPECT_EQ(r.pixel(1, 0), c.first_clear ? kTransparentFiller : ramp_colour(1));
  }
}

// The first image sits at its offset; what it does not cover is transparent
// (and the alpha flag lets it show through), what lies off the screen is cut
// away; a local table replaces the global one.
TEST(GifDecoder, FramePlacementClippingAndLocalTable) {
  GifRecipe s{.width = 4, .height = 3, .global_table = ramp_table(4)};
  s.frames.push_back({.left = 2, .top = 1, .width = 3, .height = 3, .indices = {0, 1, 2, 3, 0, 1, 2, 3, 0},
                      .local_table = ramp_table(8), .min_code_size = 3});
  std::vector<std::uint8_t> dirty(pixel_buffer_bytes(4, 3), 0x55);
  auto r = decode_gif(test::encode_gif(s), "p.gif", std::move(dirty));
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.has_alpha);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      std::uint32_t want = kTransparentFiller;
      if (x >= 2 && y >= 1) want = ramp_colour(s.frames[0].indices[(y - 1) * 3 + (x - 2)]);
      EXPECT_EQ(r.pixel(x, y), want) << x << "," << y;
    }

  // Entirely off the screen: nothing drawn, nothing written out of bounds.
  s.frames[0].left = 60000;
  s.frames[0].top = 60000;
  auto off = decode_gif(test::encode_gif(s), "off.gif");
  ASSERT_TRUE(off.ok());
  EXPECT_EQ(off.pixel(3, 2), kTransparentFiller);
}

TEST(GifDecoder, ExtensionsAreSkipped) {
  GifRecipe s{.width = 2, .height = 1, .global_table = ramp_table(2), .comment = true};
  s.frames.push_back({.width = 2, .height = 1, .indices = {1, 0}, .min_code_size = 2});
  Bytes file = test::encode_gif(s);
  // An application block and an empty comment before the first image.
  Bytes app = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
               0x03, 0x01, 0x00, 0x00, 0x00, 0x21, 0xFE, 0x00};
  file.insert(file.begin() + 13 + 6, app.begin(), app.end());
  auto r = decode_gif(file, "x.gif");
  ASSERT_TRUE(r.ok()) << r.status.text;
  EXPECT_EQ(r.pixel(0, 0), ramp_colour(1));
  EXPECT_EQ(r.pixel(1, 0), ramp_colour(0));
}

// Data that ends inside or after the first image counts as the trailer: the
// pixels decoded so far stay, the rest is transparent.
TEST(GifDecoder, EndOfDataAfterTheFirstImageIsTheTrailer) {
  const int w = 64, h = 64;
  GifRecipe s{.width = w, .height = h, .global_table = ramp_table(256)};
  s.frames.push_back({.width = w, .height = h, .indices = noise_indices(w * h, 256, 9)});
  Bytes file = test::encode_gif(s);
  auto whole = decode_gif(file, "a.gif");
  EXPECT_TRUE(whole.warning.empty());
  EXPECT_FALSE(whole.has_alpha);
  file.pop_back();  // no trailer
  auto no_trailer = decode_gif(file, "a.gif");
  ASSERT_TRUE(no_trailer.ok());
  EXPECT_FALSE(no_trailer.warning.empty());
  EXPECT_FALSE(no_trailer.has_alpha);  // every pixel was drawn

  file.resize(file.size() / 2);
  auto r = decode_gif(file, "half.gif");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.has_alpha);  // so the rows never reached show through
  EXPECT_EQ(r.pixel(0, 0), ramp_colour(s.frames[0].indices[0]));
  EXPECT_EQ(r.pixel(w - 1, h - 1), kTransparentFiller);
}

Bytes header(int w, int h) {
  ByteWriter b;
  b.raw(std::string_view("GIF89a"));
  b.u16(static_cast<std::uint16_t>(w));
  b.u16(static_cast<std::uint16_t>(h));
  b.u8(0x80);  // a global table of 2 entries
  b.u16(0);
  b.raw(std::string_view("\x00\x00\x00\xff\xff\xff", 6));
  return b.take();
}

Bytes image_block(std::uint8_t code_size, Bytes data) {
  Bytes b = {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, code_size};
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(GifDecoder, HostileFilesFailQuietlyOrKeepWhatWasDecoded) {
  const Bytes good_data = test::gif_lzw_blocks({1, 0}, 2);
  Bytes table_cut = header(2, 1);
  table_cut.resize(17);
  struct Case {
    const char* what;
    Bytes file;
    DecodeStatus::Kind kind;
    int number;
  };
  const Case cases[] = {
      {"header cut", Bytes{'G', 'I', 'F', '8', '9', 'a', 2, 0}, DecodeStatus::Kind::quiet, 0},
      {"zero screen", join({header(0, 0), {0x3B}}), DecodeStatus::Kind::report, kMsgImageTooLarge},
      {"code size 0", join({header(2, 1), image_block(0, good_data), {0x3B}}), DecodeStatus::Kind::quiet, 0},
      {"code size 9", join({header(2, 1), image_block(9, good_data), {0x3B}}), DecodeStatus::Kind::quiet, 0},
      {"code size 12", join({header(2, 1), image_block(12, good_data), {0x3B}}), DecodeStatus::Kind::quiet, 0},
      {"unknown label", join({header(2, 1), {0x21, 0x42, 0x00}, image_block(2, good_data)}),
       DecodeStatus::Kind::quiet, 0},
      {"unknown block", join({header(2, 1), {0x99}}), DecodeStatus::Kind::quiet, 0},
      {"no image", join({header(2, 1)}), DecodeStatus::Kind::quiet, 0},
      {"table cut", table_cut, DecodeStatus::Kind::quiet, 0},
      {"block after image", join({header(2, 1), image_block(2, good_data), {0x99}}), DecodeStatus::Kind::quiet,
       0},
  };
  for (const auto& c : cases) {
    auto r = decode_gif(c.file, "bad.gif");
    EXPECT_EQ(r.status.kind, c.kind) << c.what;
    EXPECT_EQ(r.status.number, c.number) << c.what;
  }
  // A trailer with no image before it is a picture with nothing drawn.
  auto empty = decode_gif(join({header(2, 1), {0x3B}}), "empty.gif");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.pixel(1, 0), kTransparentFiller);
}

// A code beyond the next free one ends the decode; what came before stays.
TEST(GifDecoder, UndefinedCodeStopsTheImage) {
  // Code size 2, codes 3 bits wide: clear (4), 1, then 7 while the next
  // free code is 6.
  std::uint32_t bits = 4 | 1 << 3 | 7 << 6;
  Bytes data = {2, static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8), 0};
  Bytes file = join({header(4, 1)});
  file.insert(file.end(), {0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, 2});
  file.insert(file.end(), data.begin(), data.end());
  file.push_back(0x3B);
  auto r = decode_gif(file, "u.gif");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(r.pixel(1, 0), kTransparentFiller);
  EXPECT_EQ(r.pixel(2, 0), kTransparentFiller);
  EXPECT_EQ(r.pixel(3, 0), kTransparentFiller);
}

}  // namespace
}  // namespace kivra::decoders
