// Frame archives made by our writer, shown in a bare layer record: frames
// match libjpeg-turbo's own decode of the unscrambled streams, frame numbers
// clamp, alpha kinds, resizing, replacement, and damaged archives refused
// with their message (or a frame abandoned) without a crash.
#include <gtest/gtest.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "graphics/decoders/decode_image.h"
#include "graphics/decoders/messages.h"
#include "graphics/frame_archive/frame_archive.h"
#include "graphics/frame_archive/frame_decoder.h"
#include "graphics/frame_archive/frame_archives.h"
#include "graphics/frame_archive/frame_archive_format.h"
#include "tools/frame_archive/frame_archive_writer.h"
#include "tests/images/frame_pictures.h"

namespace kivra::frame_archive {
namespace {

namespace w = frame_archive_writer;
using Bytes = std::vector<std::uint8_t>;

using testing_frames::jpeg_reference;
using Reference = testing_frames::JpegReference;
inline Bytes picture(int width, int height, int seed) { return testing_frames::frame_picture(width, height, seed); }

struct Frame {
  int width, height, seed;
};

w::ArchiveRecipe recipe_of(std::vector<Frame> frames, std::int32_t alpha_kind) {
  w::ArchiveRecipe r;
  r.alpha_kind = alpha_kind;
  // Three distinct values, one negative and one the largest 32-bit integer, so a swapped slot or a
  // lost sign shows when they are read back by selector.
  r.values[0] = 11;
  r.values[1] = -22;
  r.values[2] = 0x7FFFFFFF;
  for (const Frame& f : frames) {
    Bytes px = picture(f.width, f.height, f.seed);
    w::FrameStreams s;
    s.colour = w::encode_colour_jpeg(px.data(), f.width, f.height);
    // The alpha stream comes from the same picture's alpha bytes. Kind 0 leaves it empty, and the
    // frame then has a colour stream only.
    if (alpha_kind != 0) s.alpha = w::encode_alpha_jpeg(px.data(), f.width, f.height);
    r.frames.push_back(std::move(s));
  }
  return r;
}

// Parses under the default mask. Parsing checks the header and tables but not the JPEG data, so an
// archive with broken streams or another mask passes here and fails only when a frame is shown.
FrameArchive parsed(const Bytes& file) {
  std::string why;
  auto a = FrameArchive::parse(file, kDefaultFrameArchiveMask, &why);
  EXPECT_TRUE(a) << why;
  return std::move(*a);
}

// Every pixel of the layer equals the reference colour decode, with the
// alpha bytes from the reference alpha decode (or 255).
void expect_frame(const graphics::LayerRecord& layer, const w::FrameStreams& s, bool with_alpha) {
  Reference colour = jpeg_reference(s.colour, false);
  // A failed ASSERT leaves only this helper, not the calling test. The sizes must match before the
  // loop, as it indexes the reference by the reference's own width.
  ASSERT_EQ(layer.width, colour.width);
  ASSERT_EQ(layer.height, colour.height);
  ASSERT_TRUE(layer.owned_pixels);
  Reference alpha;
  if (with_alpha) alpha = jpeg_reference(s.alpha, true);
  int wrong = 0;
  for (int y = 0; y < colour.height; ++y)
    for (int x = 0; x < colour.width; ++x) {
      const std::uint8_t* got = layer.owned_pixels->pixel(x, y);
      // The colour reference has four bytes per pixel and the alpha reference one. In a picture 5
      // wide, pixel (2, 1) is number 7, so its colour starts at byte 28 and its alpha is byte 7.
      const std::uint8_t* want = &colour.samples[(static_cast<std::size_t>(y) * colour.width + x) * 4];
      std::uint8_t a = with_alpha ? alpha.samples[static_cast<std::size_t>(y) * colour.width + x] : 255;
      // Only three colour bytes are compared, since the expected alpha comes from elsewhere.
      // Counting the mismatches gives one failure per frame instead of one per pixel.
      if (std::memcmp(got, want, 3) != 0 || got[3] != a) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

// Keeps one decoder across several shows, so a test also sees whether anything left over from one
// frame disturbs the next. Each call of the mark callback adds one to marks.
struct Shower {
  FrameDecoder decoder;
  RecordingReporter reporter;
  int marks = 0;
  FrameShown show(graphics::LayerRecord& layer, const FrameArchive& a, std::int64_t f) {
    return decoder.show(layer, a, f, "movie.kfa", reporter, [this] { ++marks; });
  }
};

TEST(FrameArchive, FramesRoundTripAndFrameNumbersClamp) {
  auto recipe = recipe_of({{5, 3, 1}, {5, 3, 2}, {5, 3, 3}}, alpha_marked);
  FrameArchive a = parsed(w::write_frame_archive(recipe));
  EXPECT_EQ(a.frame_count(), 3);
  graphics::LayerRecord layer;  // never had pixels: 1 x 1 without a buffer
  Shower s;
  // Numbers below 0 give the first frame and numbers past the end the last. Cut to 32 bits, 2^40
  // would be 0 and show the first frame; expecting frame 2 proves that the clamp sees all 64 bits.
  struct Case {
    std::int64_t asked;
    int shown;
  } cases[] = {{1, 1}, {-5, 0}, {2, 2}, {99, 2}, {0, 0}, {std::int64_t{1} << 40, 2}};
  for (const auto& c : cases) {
    FrameShown r = s.show(layer, a, c.asked);
    EXPECT_TRUE(r.colour_ok && r.alpha_ok) << c.asked;
    SCOPED_TRACE(c.asked);
    expect_frame(layer, recipe.frames[c.shown], true);
  }
  EXPECT_TRUE(layer.has_alpha);
  EXPECT_TRUE(s.reporter.requests.empty());
}

TEST(FrameArchive, AlphaKindsDecideTheFlagAndTheAlphaBytes) {
  // Kind 0 decodes no alpha and clears the flag, and kind 1 decodes it and sets the flag. Kinds 2
  // and -1 decode the alpha bytes but still leave the flag clear.
  struct Case {
    std::int32_t kind;
    bool has_alpha, alpha_decoded;
  } cases[] = {{0, false, false}, {1, true, true}, {2, false, true}, {-1, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    auto recipe = recipe_of({{4, 4, 7}}, c.kind);
    FrameArchive a = parsed(w::write_frame_archive(recipe));
    graphics::LayerRecord layer;
    // Starts from the opposite of the expected flag, so show() has to write it in both directions.
    layer.has_alpha = !c.has_alpha;
    Shower s;
    s.show(layer, a, 0);
    EXPECT_EQ(layer.has_alpha, c.has_alpha);
    expect_frame(layer, recipe.frames[0], c.alpha_decoded);
  }
}

TEST(FrameArchive, AFrameOfAnotherSizeResizesTheLayerAndMarksBothAreas) {
  auto recipe = recipe_of({{6, 2, 1}, {3, 5, 2}, {3, 5, 3}}, 0);
  FrameArchive a = parsed(w::write_frame_archive(recipe));
  graphics::LayerRecord layer;
  Shower s;
  EXPECT_TRUE(s.show(layer, a, 0).resized);
  EXPECT_EQ(s.marks, 2);  // the old 1 x 1 area, then the new one
  EXPECT_TRUE(s.show(layer, a, 1).resized);
  EXPECT_EQ(s.marks, 4);
  expect_frame(layer, recipe.frames[1], false);
  // Taken after the resize to 3 x 5. The next frame has the same size and must land in this very
  // buffer.
  const std::uint8_t* storage = layer.owned_pixels->data();
  EXPECT_FALSE(s.show(layer, a, 2).resized);  // same size: one mark, same buffer
  EXPECT_EQ(s.marks, 5);
  EXPECT_EQ(layer.owned_pixels->data(), storage);
  expect_frame(layer, recipe.frames[2], false);
}

TEST(FrameArchive, AFilteredLayerGetsTheFrameInItsOwnPixels) {
  auto recipe = recipe_of({{4, 2, 1}, {4, 2, 9}}, 0);
  FrameArchive a = parsed(w::write_frame_archive(recipe));
  graphics::LayerRecord layer;
  Shower s;
  s.show(layer, a, 0);
  layer.tone = 0x204060;
  // Any value but 0 would do here: showing a frame must set it back to 0.
  layer.filter_frame = 12;
  // Read after the first show, so the growth checked below can only come from the second.
  std::uint64_t version = layer.pixel_version;
  s.show(layer, a, 1);
  EXPECT_GT(layer.pixel_version, version);  // the filtered copy no longer matches
  EXPECT_EQ(layer.filter_frame, 0);
  expect_frame(layer, recipe.frames[1], false);
}

TEST(FrameArchive, AGreyColourImageGivesGreyOpaquePixels) {
  Bytes grey(6 * 2);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(i * 20);
  Bytes bgra(grey.size() * 4);
  // The alpha encoder takes just every fourth byte, so the grey values go there and the other
  // bytes stay 0.
  for (std::size_t i = 0; i < grey.size(); ++i) bgra[4 * i + 3] = grey[i];
  w::ArchiveRecipe r;
  r.frames.push_back({w::encode_alpha_jpeg(bgra.data(), 6, 2), {}});  // a one-component JPEG
  FrameArchive a = parsed(w::write_frame_archive(r));
  graphics::LayerRecord layer;
  Shower s;
  ASSERT_TRUE(s.show(layer, a, 0).colour_ok);
  Reference want = jpeg_reference(r.frames[0].colour, true);
  // i walks both rows of the 6 x 2 picture: i = 8 is pixel (2, 1). The reference holds one sample
  // per pixel, so i indexes it directly.
  for (int i = 0; i < 12; ++i) {
    const std::uint8_t* p = layer.owned_pixels->pixel(i % 6, i / 6);
    EXPECT_EQ(p[0], want.samples[i]);
    EXPECT_EQ(p[1], want.samples[i]);
    EXPECT_EQ(p[2], want.samples[i]);
    EXPECT_EQ(p[3], 255);
  }
}

// A JPEG of 1, 3 or 4 components (four: CMYK inks, stored inverted with
// Adobe's marker as libjpeg writes them).
Bytes encode_components(int width, int height, int components) {
  Bytes samples(static_cast<std::size_t>(width) * height * components);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 37 + 11);
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  // The error manager must be set before the compressor is created, because creation can already
  // report through it. The standard handler exits the process on a fatal error, so there is no
  // failure result to check.
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null pointer and size 0, the library allocates the buffer itself and grows it as
  // needed. Both variables are final only after jpeg_finish_compress.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  // The defaults are derived from in_color_space, so that field has to be set first.
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // Rows are packed without padding. Writing a row advances next_scanline, which is what ends
    // the loop.
    JSAMPROW row = samples.data() + static_cast<std::size_t>(c.next_scanline) * width * components;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes jpeg(out, out + size);
  // Destroying the compressor does not free the memory destination's buffer. It belongs to the
  // caller, so it is copied and then freed here.
  std::free(out);
  return jpeg;
}

TEST(FrameArchive, ColourFramesMatchTheImageDecoderInEveryColourSpace) {
  for (int components : {1, 3, 4}) {
    SCOPED_TRACE(components);
    w::ArchiveRecipe r;
    r.frames.push_back({encode_components(5, 4, components), {}});
    FrameArchive a = parsed(w::write_frame_archive(r));
    graphics::LayerRecord layer;
    Shower s;
    ASSERT_TRUE(s.show(layer, a, 0).colour_ok);
    // The same JPEG bytes go through the ordinary image decoder, and the result must agree in all
    // four bytes of each pixel. Comparing row by row keeps the layer buffer's stride out of it.
    auto want = decoders::decode_image(decoders::ImageFormat::jpeg, r.frames[0].colour, "f.jpg");
    ASSERT_TRUE(want.ok());
    ASSERT_EQ(layer.width, want.width);
    for (int y = 0; y < 4; ++y)
      EXPECT_EQ(std::memcmp(layer.owned_pixels->row(y), want.row(y), 5 * 4), 0) << y;
  }
}

TEST(FrameArchive, HeaderValuesAreReadBySelector) {
  FrameArchive a = parsed(w::write_frame_archive(recipe_of({{2, 2, 1}, {2, 2, 2}}, 0)));
  struct Case {
    int selector;
    // Selector 3 is the frame count and 4 to 6 are the three header values. Without an archive
    // these give 0, while a selector outside that range gives no value in either case.
    std::optional<std::int32_t> with, without;
  } cases[] = {{3, 2, 0}, {4, 11, 0}, {5, -22, 0}, {6, 0x7FFFFFFF, 0},
               {2, std::nullopt, std::nullopt}, {7, std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(archive_value(&a, c.selector), c.with) << c.selector;
    EXPECT_EQ(archive_value(nullptr, c.selector), c.without) << c.selector;
  }
}

TEST(FrameArchive, ASecondArchiveReplacesTheFirstAndADamagedOneLeavesItAttached) {
  auto first = recipe_of({{3, 3, 1}}, 0);
  auto second = recipe_of({{4, 2, 5}, {4, 2, 6}}, 0);
  std::shared_ptr<const FrameArchive> slot;
  RecordingReporter reporter;
  ASSERT_EQ(attach_archive(slot, w::write_frame_archive(first), "a.kfa", kDefaultFrameArchiveMask, reporter), 0);
  ASSERT_EQ(attach_archive(slot, w::write_frame_archive(second), "b.kfa", kDefaultFrameArchiveMask, reporter), 0);
  EXPECT_EQ(slot->frame_count(), 2);
  // Eight bytes are shorter than the 32-byte header, so parsing fails and the slot must keep the
  // second archive.
  EXPECT_EQ(attach_archive(slot, Bytes(8, 0), "c.kfa", kDefaultFrameArchiveMask, reporter), -1);
  // A file that could not be read arrives as nullopt and ends in the same message as a damaged
  // one.
  EXPECT_EQ(attach_archive(slot, std::nullopt, "missing.kfa", kDefaultFrameArchiveMask, reporter), -1);
  EXPECT_EQ(slot->frame_count(), 2);
  ASSERT_EQ(reporter.requests.size(), 2u);
  for (const auto& r : reporter.requests) {
    EXPECT_EQ(r.number, kMsgArchiveUnreadable);
    EXPECT_TRUE(r.fatal);
  }
  EXPECT_EQ(std::get<std::string>(reporter.requests[0].args.at(0)), "c.kfa");
  graphics::LayerRecord layer;
  Shower s;
  s.show(layer, *slot, 1);
  expect_frame(layer, second.frames[1], false);
}

TEST(FrameArchive, DamagedTablesAreRefusedWhenAttached) {
  auto recipe = recipe_of({{2, 2, 1}, {2, 2, 2}}, 1);
  const Bytes good = w::write_frame_archive(recipe);
  // The frame count fixes where the table fields lie and must match the recipe. After 32 header
  // bytes come 12 per frame (offset, colour length, alpha length), so the tables of two frames end
  // at byte 56 and the cut at 55 loses their last byte.
  const std::size_t n = 2;
  using F = w::ArchiveDamage::Field;
  // The large values are chosen to overflow 32-bit sums: two lengths of 0x7FFFFFFF add up to -2
  // there, and that many frames times 12 bytes wraps to -12. The bounds checks only hold if they
  // are computed in a wider type.
  struct Case {
    const char* what;
    w::ArchiveDamage damage;
  } cases[] = {
      {"shorter than its header", {.truncate_to = 31}},
      {"no frames", {.fields = {F{8, 0}}}},
      {"negative frame count", {.fields = {F{8, -3}}}},
      {"tables beyond the file", {.fields = {F{8, 0x7FFFFFFF}}}},
      {"tables cut short", {.truncate_to = 32 + 12 * n - 1}},
      {"negative offset", {.fields = {F{w::offset_field(n, 1), -1}}}},
      {"negative colour length", {.fields = {F{w::colour_length_field(n, 0), -8}}}},
      {"negative alpha length", {.fields = {F{w::alpha_length_field(n, 1), INT32_MIN}}}},
      {"offset past the end", {.fields = {F{w::offset_field(n, 0), 0x7FFFFFF0}}}},
      {"lengths past the end", {.fields = {F{w::colour_length_field(n, 1), 0x7FFFFFFF},
                                           F{w::alpha_length_field(n, 1), 0x7FFFFFFF}}}},
      {"last stream cut short", {.truncate_to = good.size() - 1}},
  };
  for (const auto& c : cases) {
    Bytes file = w::write_frame_archive(recipe, c.damage);
    EXPECT_FALSE(FrameArchive::parse(file, kDefaultFrameArchiveMask)) << c.what;
  }
}

TEST(FrameArchive, DamagedStreamsAbandonTheFrameAndTheNextStillShows) {
  auto recipe = recipe_of({{4, 4, 1}, {4, 4, 2}}, 1);
  struct Case {
    const char* what;
    // The recipe is damaged before writing, so offsets and lengths still match the streams and the
    // archive attaches. The garbage cases keep the first two bytes, the JPEG start marker, so the
    // decoder gets past the signature before it fails.
    std::function<void(w::ArchiveRecipe&)> damage;
  } cases[] = {
      {"colour stream empty", [](w::ArchiveRecipe& r) { r.frames[0].colour.clear(); }},
      {"colour stream cut", [](w::ArchiveRecipe& r) { r.frames[0].colour.resize(r.frames[0].colour.size() / 2); }},
      {"colour stream garbage", [](w::ArchiveRecipe& r) { std::fill(r.frames[0].colour.begin() + 2, r.frames[0].colour.end(), 0x5A); }},
      {"alpha stream garbage", [](w::ArchiveRecipe& r) { std::fill(r.frames[0].alpha.begin() + 2, r.frames[0].alpha.end(), 0xFF); }},
      {"alpha is a colour image", [](w::ArchiveRecipe& r) { r.frames[0].alpha = r.frames[0].colour; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy for each case; the whole recipe is still needed below as the reference for frame 1.
    auto damaged = recipe;
    c.damage(damaged);
    FrameArchive a = parsed(w::write_frame_archive(damaged));
    graphics::LayerRecord layer;
    Shower s;
    FrameShown bad = s.show(layer, a, 0);
    // Some cases break the colour and others the alpha, so it is enough that one of the two
    // failed.
    EXPECT_FALSE(bad.colour_ok && bad.alpha_ok);
    // Uses the same decoder and layer as the failed frame, so an error state left behind would
    // show here.
    FrameShown good = s.show(layer, a, 1);
    EXPECT_TRUE(good.colour_ok && good.alpha_ok);
    expect_frame(layer, recipe.frames[1], true);
  }
}

TEST(FrameArchive, AnAlphaImageOfAnotherSizeIsClippedToTheLayer) {
  // Frame 0: a 3 x 2 picture with a 7 x 1 alpha image (wider, shorter);
  // frame 1: 7 x 5 with a 3 x 2 alpha image. Alpha bytes the alpha image
  // does not cover stay 255, and no row spills into the next.
  Bytes small = picture(3, 2, 1), wide = picture(7, 1, 2), big = picture(7, 5, 3);
  w::ArchiveRecipe r;
  r.alpha_kind = alpha_marked;
  r.frames.push_back({w::encode_colour_jpeg(small.data(), 3, 2), w::encode_alpha_jpeg(wide.data(), 7, 1)});
  r.frames.push_back({w::encode_colour_jpeg(big.data(), 7, 5), w::encode_alpha_jpeg(small.data(), 3, 2)});
  FrameArchive a = parsed(w::write_frame_archive(r));
  graphics::LayerRecord layer;
  Shower s;
  ASSERT_TRUE(s.show(layer, a, 0).alpha_ok);
  Reference alpha = jpeg_reference(r.frames[0].alpha, true);
  // Only the first 3 of the 7 alpha samples fall inside the layer. The alpha image has a single
  // row, so row 1 keeps 255.
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(layer.owned_pixels->pixel(x, 0)[3], alpha.samples[x]);
    EXPECT_EQ(layer.owned_pixels->pixel(x, 1)[3], 255);
  }
  ASSERT_TRUE(s.show(layer, a, 1).alpha_ok);
  Reference alpha2 = jpeg_reference(r.frames[1].alpha, true);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(layer.owned_pixels->pixel(x, y)[3], x < 3 && y < 2 ? alpha2.samples[y * 3 + x] : 255)
          << x << "," << y;
}

TEST(FrameArchive, FramesSharingBytesShowTheSamePicture) {
  auto recipe = recipe_of({{4, 3, 1}, {4, 3, 2}}, 0);
  const std::size_t n = 2;
  // Written undamaged first, to read frame 0's offset from the start of the tables at byte 32,
  // lowest byte first. The stored value is copied as it stands into frame 1's entry.
  Bytes good = w::write_frame_archive(recipe);
  // Frame 1 points at frame 0's stream.
  std::int32_t offset0 = static_cast<std::int32_t>(good[32] | good[33] << 8 | good[34] << 16 | good[35] << 24);
  // The length has to be copied with the offset, because two JPEG streams of equal picture size
  // can differ in length.
  w::ArchiveDamage shared{.fields = {{w::offset_field(n, 1), offset0},
                                     {w::colour_length_field(n, 1), static_cast<std::int32_t>(recipe.frames[0].colour.size())}}};
  FrameArchive a = parsed(w::write_frame_archive(recipe, shared));
  graphics::LayerRecord layer;
  Shower s;
  // Returning to frame 0 matters: if showing a frame unscrambled the archive's bytes in place, a
  // later pass would decode different data.
  for (int f : {0, 1, 0}) {
    ASSERT_TRUE(s.show(layer, a, f).colour_ok);
    expect_frame(layer, recipe.frames[0], false);
  }
}

TEST(FrameArchive, OversizedFramesGiveTheSizeMessages) {
  struct Case {
    // Each case exceeds the limit in one direction only, and the two directions have different
    // messages. One pixel in the other direction keeps the buffer at 32772 bytes.
    int width, height, message;
  } cases[] = {{8193, 1, graphics::msg_image_too_wide}, {1, 8193, decoders::kMsgImageTooLarge}};
  for (const auto& c : cases) {
    Bytes px(static_cast<std::size_t>(c.width) * c.height * 4, 0x40);
    w::ArchiveRecipe r;
    r.frames.push_back({w::encode_colour_jpeg(px.data(), c.width, c.height), {}});
    FrameArchive a = parsed(w::write_frame_archive(r));
    graphics::LayerRecord layer;
    Shower s;
    EXPECT_FALSE(s.show(layer, a, 0).colour_ok);
    EXPECT_TRUE(s.reporter.has(c.message)) << c.width << "x" << c.height;
    // 1 is the width of a layer that never had pixels, so the refusal came before any resize.
    EXPECT_EQ(layer.width, 1);  // the layer keeps its picture
  }
}

TEST(FrameArchive, AnotherMaskCannotReadTheFrames) {
  auto recipe = recipe_of({{4, 4, 1}}, 0);
  // One changed mask byte is enough: the archive still parses under the default mask, but its
  // colour stream no longer decodes.
  recipe.mask[3] ^= 0x55;
  FrameArchive a = parsed(w::write_frame_archive(recipe));
  graphics::LayerRecord layer;
  Shower s;
  EXPECT_FALSE(s.show(layer, a, 0).colour_ok);
  // The same bytes parsed with the recipe's own mask do show, which rules out a broken archive as
  // the cause of the failure above.
  FrameArchive b = *FrameArchive::parse(w::write_frame_archive(recipe), recipe.mask);
  EXPECT_TRUE(s.show(layer, b, 0).colour_ok);
}

}  // namespace
}  // namespace kivra::frame_archive

namespace kivra::frame_archive {
namespace {

// The engine's table of archives: one per layer record, replaced by a
// second load, kept after a failed one, released by the command and by the
// record's end; frame values are taken as 32-bit script numbers.
TEST(FrameArchives, ArchivesBelongToLayerRecordsAndGoWithThem) {
  namespace w = frame_archive_writer;
  auto file = [](int width, int frames) {
    w::ArchiveRecipe r;
    // The width doubles as the first header value, so selector 4 later tells which archive a
    // record holds.
    r.values[0] = width;
    for (int i = 0; i < frames; ++i) {
      // All bytes of frame i are 40 * i + 10, so frames 0 to 3 are flat 10, 50, 90 and 130 and one
      // pixel identifies the frame.
      Bytes px(static_cast<std::size_t>(width) * 2 * 4, static_cast<std::uint8_t>(40 * i + 10));
      r.frames.push_back({w::encode_colour_jpeg(px.data(), width, 2), {}});
    }
    return w::write_frame_archive(r);
  };
  FrameArchives archives;
  RecordingReporter reporter;
  auto a = std::make_shared<graphics::LayerRecord>();
  auto b = std::make_shared<graphics::LayerRecord>();
  int marks = 0;
  auto mark = [&] { ++marks; };

  archives.show(*a, 0, reporter, mark);  // no archive: nothing happens
  EXPECT_EQ(marks, 0);
  EXPECT_EQ(archives.value(*a, 3), 0);

  ASSERT_EQ(archives.attach(*a, file(3, 2), "a.kfa", reporter), 0);
  ASSERT_EQ(archives.attach(*a, file(5, 4), "a2.kfa", reporter), 0);  // replaces the first
  ASSERT_EQ(archives.attach(*b, file(6, 1), "b.kfa", reporter), 0);
  EXPECT_EQ(archives.attach(*b, Bytes(3, 0), "bad.kfa", reporter), -1);  // b keeps its own
  // Four frames and width 5 belong to a2.kfa, so the second load has replaced the first.
  EXPECT_EQ(archives.value(*a, 3), 4);
  EXPECT_EQ(archives.value(*a, 4), 5);
  EXPECT_EQ(archives.value(*b, 4), 6);
  EXPECT_EQ(reporter.requests.size(), 1u);
  EXPECT_FALSE(a->owned_pixels);  // attaching alone draws nothing
  EXPECT_EQ(marks, 0);

  // 2^32 + 3 is the script number 3; 2^32 - 1 is -1, the first frame.
  archives.show(*a, (std::int64_t{1} << 32) + 3, reporter, mark);
  EXPECT_EQ(a->width, 5);
  // JPEG is lossy, so a flat value may come back slightly off; the frames lie 40 apart, so a
  // tolerance of 2 cannot confuse them.
  EXPECT_NEAR(a->owned_pixels->pixel(0, 0)[0], 130, 2);  // frame 3 is flat 130
  // Clamped as a 64-bit number this would be past the end and show the last frame, 130. The
  // expected 10 proves that the number is cut to 32 bits before the clamp, unlike in
  // FrameDecoder::show, which takes all 64.
  archives.show(*a, (std::int64_t{1} << 32) - 1, reporter, mark);
  EXPECT_NEAR(a->owned_pixels->pixel(0, 0)[0], 10, 2);
  // The first show resized the layer and marked twice, and the second kept the size and marked
  // once.
  EXPECT_EQ(marks, 3);  // the first frame also marked the old 1 x 1 area

  archives.release(*a);
  EXPECT_EQ(archives.value(*a, 3), 0);
  EXPECT_EQ(archives.size(), 1u);
  // The record goes, and its archive with it; a new record (perhaps at the
  // same address) never inherits it.
  b.reset();
  // Nothing told the table that b was gone, yet its archive no longer counts, so size() has to
  // take account of records that have ended.
  EXPECT_EQ(archives.size(), 0u);
  auto c = std::make_shared<graphics::LayerRecord>();
  EXPECT_EQ(archives.value(*c, 3), 0);
  ASSERT_EQ(archives.attach(*c, file(2, 1), "c.kfa", reporter), 0);
  EXPECT_EQ(archives.size(), 1u);
}

}  // namespace
}  // namespace kivra::frame_archive
