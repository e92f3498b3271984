// The --screenshot file: the presented picture as an opaque PNG, written
// whole under its name (no stray temporary file beside it), and a plain
// failure when the file cannot be written.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/screenshot.h"
#include "graphics/decoders/decode_image.h"
#include "temp_folder.h"

namespace kivra::engine {
namespace {

// Directory order is unspecified. The callers compare with a list of one name; a longer expected
// list would need sorting first.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// Reads raw bytes without skipping white space. A file that cannot be opened gives an empty
// vector, which the callers' decoder check then reports.
std::vector<std::uint8_t> bytes_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An odd-sized picture whose alpha bytes vary, as a screen's may.
std::vector<std::uint8_t> pattern(int w, int h) {
  // Each channel has its own multiplier, so swapped channels or shifted rows show up. Values wrap
  // at 256: pixel 37 has blue 37 * 7 = 259, stored as 3.
  std::vector<std::uint8_t> bgra;
  for (int i = 0; i < w * h; ++i)
    bgra.insert(bgra.end(), {std::uint8_t(i * 7), std::uint8_t(i * 13 + 1), std::uint8_t(i * 29 + 2),
                             std::uint8_t(i * 3)});
  return bgra;
}

TEST(Screenshot, IsTheOpaquePictureAndReplacesAnEarlierFileWhole) {
  test::TempFolder folder;
  const auto shot = folder.path() / "shot.png";
  std::ofstream(shot) << "an earlier screenshot";
  // With 65 pixels the largest alpha is 64 * 3 = 192, so each 255 found after decoding must come
  // from the writer and not from the source picture.
  const int w = 13, h = 5;
  const auto bgra = pattern(w, h);
  ASSERT_TRUE(write_png_bgra(shot, bgra, w, h));
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"shot.png"});

  auto image = decoders::decode_image(decoders::ImageFormat::png, bytes_of(shot), "shot.png");
  // These checks stop the test on failure, since the loop below indexes the decoded pixels by the
  // expected size.
  ASSERT_TRUE(image.ok()) << image.status.number << " " << image.status.text;
  ASSERT_EQ(image.width, w);
  ASSERT_EQ(image.height, h);
  // The file must carry no alpha channel; the decoder still returns four bytes per pixel, with the
  // fourth filled as 255.
  EXPECT_FALSE(image.has_alpha);
  for (int i = 0; i < w * h; ++i) {
    SCOPED_TRACE("pixel " + std::to_string(i));
    const std::size_t at = static_cast<std::size_t>(i) * 4;
    EXPECT_EQ(image.pixels[at], bgra[at]);
    EXPECT_EQ(image.pixels[at + 1], bgra[at + 1]);
    EXPECT_EQ(image.pixels[at + 2], bgra[at + 2]);
    EXPECT_EQ(image.pixels[at + 3], 255);
  }
}

TEST(Screenshot, FailsWithoutLeavingAFileWhenItCannotBeWritten) {
  struct Case {
    const char* label;
    const char* name;  // under the folder
    int width, height;
    std::size_t bytes;
  };
  // A 4 by 4 picture needs 4 * 4 * 4 = 64 bytes, so 63 is one byte short. The last case has enough
  // bytes but no width. The first two have valid pixels and fail only because of the path.
  const Case cases[] = {
      {"missing folder", "absent/shot.png", 4, 4, 64},
      {"a folder in the way", "taken", 4, 4, 64},
      {"fewer pixels than the size", "shot.png", 4, 4, 63},
      {"no picture", "shot.png", 0, 4, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new folder for each case keeps anything left by one failure out of the next listing.
    test::TempFolder folder;
    // Present in all the cases, so the listing below must be exactly this name; any other entry is
    // a leftover of the failed write.
    std::filesystem::create_directory(folder.path() / "taken");
    const std::vector<std::uint8_t> bgra(c.bytes, 0x80);
    EXPECT_FALSE(write_png_bgra(folder.path() / c.name, bgra, c.width, c.height));
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"taken"});
    // Checks that a target which is itself a folder has not been used as a place for a temporary
    // file.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "taken"));
  }
}

}  // namespace
}  // namespace kivra::engine
