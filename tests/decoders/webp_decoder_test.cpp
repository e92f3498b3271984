/*
 * Checks the WebP decoder with losslessly encoded pictures, which allow comparison pixel by pixel,
 * and with damaged copies of one good file. Failures come in two kinds here: a box with a given
 * text when the format is switched off or the container is not recognised, and a quiet status when
 * the container is right but the picture data is missing or cut.
 */
#include "graphics/decoders/webp_decoder.h"

#include <gtest/gtest.h>

#include "graphics/decoders/messages.h"
#include "tests/decoders/test_images.h"

namespace kivra::decoders {
namespace {

using test::Bytes;

TEST(WebpDecoder, LosslessPictureReadsExactly) {
  auto pic = test::pattern_picture(23, 11, true);
  auto r = decode_webp(test::encode_webp_lossless(pic), "a.webp");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.has_alpha);
  EXPECT_EQ(test::first_difference(test::picture_of(r), test::normalised(pic)), "");
}

TEST(WebpDecoder, RefusalsAndFailures) {
  Bytes good = test::encode_webp_lossless(test::pattern_picture(9, 9));
  Bytes not_webp = good;
  // Bytes 8 to 11 hold the form name WEBP after "RIFF" and a 4-byte size, so this breaks the name
  // alone.
  not_webp[8] = 'X';
  Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  // 12 bytes are the complete RIFF header with no chunk behind it.
  Bytes header_only(good.begin(), good.begin() + 12);

  struct Case {
    const char* what;
    Bytes file;
    bool supported;
    DecodeStatus::Kind kind;
    std::string_view text;
  };
  const Case cases[] = {
      {"switched off", good, false, DecodeStatus::Kind::box, kBoxWebpUnsupported},
      {"no WEBP form", not_webp, true, DecodeStatus::Kind::box, kBoxFileCheckError},
      {"too short for RIFF", Bytes{'R', 'I', 'F', 'F'}, true, DecodeStatus::Kind::box, kBoxFileCheckError},
      {"header only", header_only, true, DecodeStatus::Kind::quiet, ""},
      {"cut short", cut, true, DecodeStatus::Kind::quiet, ""},
  };
  for (const auto& c : cases) {
    auto r = decode_webp(c.file, "bad.webp", c.supported);
    EXPECT_EQ(r.status.kind, c.kind) << c.what;
    // Quiet rows have no text to compare, so their empty `text` is just a placeholder.
    if (c.kind == DecodeStatus::Kind::box) {
      EXPECT_EQ(r.status.text, c.text) << c.what;
    }
  }
}

}  // namespace
}  // namespace kivra::decoders
