// Every cut of a good file of every format: the decoders read only the bytes
// they are given (the sanitizers see any read past them), and each cut gives
// the failure that format's damage calls for, or the picture with what the
// bytes held and the rest transparent.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "graphics/decoders/decode_image.h"
#include "tests/decoders/test_images.h"
#include "tools/kcg/kcg_writer.h"

namespace kivra::decoders {
namespace {

using test::Bytes;

// What a decode came to, in a word: "picture", "cut picture" (a success
// with a warning), "report <number>", "box <text>" or "quiet".
std::string outcome(const DecodedImage& r) {
  switch (r.status.kind) {
    case DecodeStatus::Kind::ok: return r.warning.empty() ? "picture" : "cut picture";
    case DecodeStatus::Kind::report: return "report " + std::to_string(r.status.number);
    case DecodeStatus::Kind::box: return "box " + r.status.text;
    case DecodeStatus::Kind::quiet: return "quiet";
  }
  return "?";
}

Bytes kcg_file(kcg_writer::Storage storage) {
  return kcg_writer::write_kcg(5, 4, test::pattern_picture(5, 4, true).pixels,
                               {.storage = storage, .split_row = {}});
}

TEST(DamagedFiles, EveryCutGivesItsFailureOrThePartThatIsThere) {
  struct Range {
    std::size_t from, to;  // cuts from..to-1 bytes long; to = 0: up to the whole file
    std::set<std::string> outcomes;
  };
  struct Case {
    const char* label;
    ImageFormat format;
    Bytes file;
    std::vector<Range> ranges;
  };
  auto fixture = [](const char* name) { return test::read_file(test::data_path(name)); };
  const std::string file_check = "box File Check Error.";
  const Case cases[] = {
      // Headers (14 + 40 bytes) first; then rows, bottom first, palette before them.
      {"rgb24_3x2.bmp", ImageFormat::bmp, fixture("rgb24_3x2.bmp"),
       {{0, 54, {"report 100070"}}, {54, 78, {"cut picture"}}}},
      {"palette8_5x4.bmp", ImageFormat::bmp, fixture("palette8_5x4.bmp"),
       {{0, 54, {"report 100070"}}, {54, 0, {"cut picture"}}}},
      {"palette4_5x3_v5.bmp", ImageFormat::bmp, fixture("palette4_5x3_v5.bmp"),
       {{0, 54, {"report 100070"}}, {54, 0, {"cut picture"}}}},
      // Before the first image's data nothing can be shown; after it starts,
      // the end of the data is the trailer.
      {"interlaced_8x10.gif", ImageFormat::gif, fixture("interlaced_8x10.gif"),
       {{0, 44, {"quiet"}}, {44, 0, {"cut picture"}}}},
      {"animated_5x3.gif", ImageFormat::gif, fixture("animated_5x3.gif"),
       {{0, 63, {"quiet"}}, {63, 0, {"cut picture"}}}},
      // The picture's rows start with the first data chunk; the end chunk is
      // not needed.
      {"alpha_4x2.png", ImageFormat::png, fixture("alpha_4x2.png"),
       {{0, 41, {"report 100200"}}, {41, 79, {"cut picture"}}, {79, 0, {"picture"}}}},
      {"adam7_8x10.png", ImageFormat::png, fixture("adam7_8x10.png"),
       {{0, 41, {"report 100200"}}, {41, 153, {"cut picture"}}, {153, 0, {"picture"}}}},
      // JPEG reads as if the file ended at the cut; a progressive file cut
      // inside the tables of a later scan is damaged.
      {"rgb_16x16.jpg", ImageFormat::jpeg, fixture("rgb_16x16.jpg"),
       {{0, 280, {"quiet"}}, {280, 0, {"picture"}}}},
      {"progressive_16x16.jpg", ImageFormat::jpeg, fixture("progressive_16x16.jpg"),
       {{0, 239, {"quiet"}}, {239, 0, {"picture", "quiet"}}}},
      {"lossless_4x2.webp", ImageFormat::webp, fixture("lossless_4x2.webp"),
       {{0, 12, {file_check}}, {12, 0, {"quiet"}}}},
      {"lossy_16x16.webp", ImageFormat::webp, fixture("lossy_16x16.webp"),
       {{0, 12, {file_check}}, {12, 0, {"quiet"}}}},
      // A `.kcg` holds its parts' sizes: any cut is caught before decoding.
      {"kcg raw", ImageFormat::kcg, kcg_file(kcg_writer::Storage::raw), {{0, 0, {file_check}}}},
      {"kcg zlib", ImageFormat::kcg, kcg_file(kcg_writer::Storage::zlib), {{0, 0, {file_check}}}},
      {"kcg snappy", ImageFormat::kcg, kcg_file(kcg_writer::Storage::snappy), {{0, 0, {file_check}}}},
      {"kcg webp", ImageFormat::kcg, kcg_file(kcg_writer::Storage::webp), {{0, 0, {file_check}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto whole = decode_image(c.format, c.file, c.label);
    ASSERT_EQ(outcome(whole), "picture");
    for (const auto& range : c.ranges) {
      const std::size_t to = range.to == 0 ? c.file.size() : range.to;
      ASSERT_LE(to, c.file.size());
      for (std::size_t n = range.from; n < to; ++n) {
        // A copy of exactly n bytes, so a read past the cut is a read past
        // the allocation.
        const Bytes cut(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(n));
        const auto r = decode_image(c.format, cut, c.label);
        const std::string got = outcome(r);
        ASSERT_TRUE(range.outcomes.count(got)) << n << " bytes: " << got;
        if (!r.ok()) {
          EXPECT_EQ(r.width, 0) << n;
          continue;
        }
        EXPECT_EQ(r.width, whole.width) << n;
        EXPECT_EQ(r.height, whole.height) << n;
        // Missing parts are transparent, so a picture with any transparent
        // pixel must carry the alpha flag, or they would show as grey.
        if (!r.has_alpha) {
          for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) ASSERT_NE(r.pixel(x, y), kTransparentFiller) << n;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kivra::decoders
