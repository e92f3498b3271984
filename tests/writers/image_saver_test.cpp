// Saving to a file: the whole file or nothing, and the message each failure carries.
#include "graphics/writers/image_saver.h"

#include <gtest/gtest.h>

#include "graphics/writers/image_encoders.h"
#include "test_pictures.h"

namespace kivra::writers {
namespace {

using testing::gradient;
using testing::read_file;
using testing::TempFolder;

// Checks that a save leaves either a complete file or whatever was there before, and that the
// returned status says how a failure is to be shown. Each test passes save_image a real path for
// the disk and a separate name for the messages. Successful files are compared with the encoder's
// bytes or decoded again, while failures are provoked by a folder that does not exist and by a
// picture without pixels.
TEST(ImageSaver, WritesEachFormatsFile) {
  TempFolder tmp;
  auto p = gradient(20, 10, true);
  struct Case {
    SaveFormat format;
    int quality;
    const char* name;
  } cases[] = {{SaveFormat::bmp, 0, "a.bmp"},
               {SaveFormat::png, 5, "a.png"},
               {SaveFormat::jpeg, 90, "a.jpg"},
               {SaveFormat::webp, 101, "a.webp"}};
  for (const auto& c : cases) {
    auto path = (tmp.path / c.name).string();
    SaveStatus s = save_image(c.format, p.view(), c.quality, path, c.name);
    ASSERT_TRUE(s.ok()) << c.name << " " << s.text;
    auto bytes = read_file(path);
    ASSERT_FALSE(bytes.empty()) << c.name;
    switch (c.format) {
      case SaveFormat::bmp: EXPECT_EQ(bytes, encode_bmp(p.view()).bytes); break;
      case SaveFormat::png: EXPECT_TRUE(testing::decode_png(bytes).ok); break;
      case SaveFormat::jpeg: EXPECT_TRUE(testing::decode_jpeg(bytes).ok); break;
      case SaveFormat::webp: EXPECT_TRUE(testing::decode_webp(bytes).ok); break;
    }
  }
  // Only the four files: no temporary name is left behind.
  int files = 0;
  // Counts every entry, so a temporary file left by any of the four saves would raise the total.
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 4);
}

TEST(ImageSaver, FileThatCannotBeCreatedGivesTheFormatsBox) {
  TempFolder tmp;
  auto p = gradient(4, 4, false);
  // The parent folder is never created, so opening the file fails for each format.
  auto path = (tmp.path / "missing" / "x").string();
  // Differs from the real path in its separator, which shows that the box text is built from the
  // name and not from the path.
  const std::string name = "missing\\x";
  struct Case {
    SaveFormat format;
    std::string text;
  } cases[] = {
      {SaveFormat::bmp, "File Create Error."},
      {SaveFormat::jpeg, "File Create Error."},
      {SaveFormat::png, "[SavePNG] File Create Error.\r\n\r\nmissing\\x"},
      {SaveFormat::webp, "[SaveWEBP] File Create Error.\r\n\r\nmissing\\x"},
  };
  for (const auto& c : cases) {
    SaveStatus s = save_image(c.format, p.view(), quality_for(c.format, {}), path, name);
    EXPECT_EQ(s.kind, SaveStatus::Kind::box);
    EXPECT_EQ(s.text, c.text);
  }
}

// The three failing saves all aim at the same path, so the one comparison at the end covers every
// format tried. The status differs by format: PNG reports a numbered message, WebP shows a box and
// JPEG stays quiet.
TEST(ImageSaver, FailedEncodeKeepsTheEarlierFileAndSaysHowItFailed) {
  TempFolder tmp;
  auto path = (tmp.path / "keep.png").string();
  auto good = gradient(4, 4, false);
  ASSERT_TRUE(save_image(SaveFormat::png, good.view(), 5, path, "keep.png").ok());
  // Taken after the good save and before the failing ones, as the content that must survive.
  auto before = read_file(path);

  ImageView nothing;  // an encoder cannot take it
  SaveStatus png = save_image(SaveFormat::png, nothing, 5, path, "keep.png");
  EXPECT_EQ(png.kind, SaveStatus::Kind::report);
  EXPECT_EQ(png.number, 100200);
  SaveStatus webp = save_image(SaveFormat::webp, nothing, 90, path, "keep.png");
  EXPECT_EQ(webp.kind, SaveStatus::Kind::box);
  // "エンコードエラー." in code page 932, as the box shows it.
  EXPECT_EQ(webp.text, "\x83\x47\x83\x93\x83\x52\x81\x5B\x83\x68\x83\x47\x83\x89\x81\x5B.");
  SaveStatus jpeg = save_image(SaveFormat::jpeg, nothing, 90, path, "keep.png");
  EXPECT_EQ(jpeg.kind, SaveStatus::Kind::quiet);
  EXPECT_EQ(read_file(path), before);
}

}  // namespace
}  // namespace kivra::writers
