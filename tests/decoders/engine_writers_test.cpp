// What the engine saves (screenshots, thumbnails) loads back through its own
// decoders: exactly for the lossless formats, as the library decodes it for
// JPEG; a picture saved without alpha comes back opaque.
#include <gtest/gtest.h>

#include "graphics/decoders/decode_image.h"
#include "graphics/writers/image_encoders.h"
#include "tests/decoders/test_images.h"

namespace kivra::decoders {
namespace {

using test::Bgra;

Bgra opaque(Bgra b) {
  for (std::size_t i = 3; i < b.pixels.size(); i += 4) b.pixels[i] = 255;
  return b;
}

TEST(EngineWriters, SavedPicturesLoadBack) {
  enum class Expect { exact, opaque, library_jpeg };
  struct Case {
    const char* label;
    ImageFormat format;
    bool has_alpha;  // what the picture says when saved
    writers::Encoded (*encode)(const ImageView&);
    Expect expect;
  };
  const Case cases[] = {
      {"bmp", ImageFormat::bmp, true, [](const ImageView& v) { return writers::encode_bmp(v); },
       Expect::opaque},
      {"png alpha", ImageFormat::png, true,
       [](const ImageView& v) { return writers::encode_png(v, 5); }, Expect::exact},
      {"png opaque", ImageFormat::png, false,
       [](const ImageView& v) { return writers::encode_png(v, 9); }, Expect::opaque},
      {"webp lossless alpha", ImageFormat::webp, true,
       [](const ImageView& v) { return writers::encode_webp(v, 101); }, Expect::exact},
      {"webp lossless opaque", ImageFormat::webp, false,
       [](const ImageView& v) { return writers::encode_webp(v, 101); }, Expect::opaque},
      {"jpeg", ImageFormat::jpeg, false,
       [](const ImageView& v) { return writers::encode_jpeg(v, 90); }, Expect::library_jpeg},
  };
  // An odd width, so BMP rows carry padding, and clear pixels among the rest.
  const Bgra picture = test::pattern_picture(37, 11, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ImageView view{picture.pixels.data(), picture.width, picture.height,
                         static_cast<std::size_t>(picture.width) * 4, c.has_alpha};
    const auto file = c.encode(view);
    ASSERT_TRUE(file.ok()) << file.why;
    auto r = decode_image(c.format, file.bytes, c.label);
    ASSERT_TRUE(r.ok()) << r.status.number << " " << r.status.text;
    const Bgra got = test::picture_of(r);
    switch (c.expect) {
      case Expect::exact:
        EXPECT_EQ(test::first_difference(got, test::normalised(picture)), "");
        EXPECT_TRUE(r.has_alpha);
        break;
      case Expect::opaque:
        EXPECT_EQ(test::first_difference(got, opaque(picture)), "");
        break;
      case Expect::library_jpeg:
        EXPECT_EQ(test::first_difference(got, test::reference_jpeg(file.bytes)), "");
        EXPECT_FALSE(r.has_alpha);
        break;
    }
  }
}

}  // namespace
}  // namespace kivra::decoders
