// The kvframes tool: its archive is byte for byte what the writer library
// makes from the same decoded pictures (so the engine reads it like the
// writer's), header values and masks come from the options, and bad
// arguments or inputs fail without writing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "graphics/decoders/decode_image.h"
#include "graphics/frame_archive/frame_archive.h"
#include "tools/frame_archive/frame_archive_writer.h"

namespace kivra::frame_archive {
namespace {

namespace fs = std::filesystem;
namespace w = frame_archive_writer;
using Bytes = std::vector<std::uint8_t>;

std::string fixture(const std::string& name) {
  return std::string(KIVRA_SOURCE_DIR) + "/tests/decoders/data/" + name;
}
Bytes read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}
// Returns the raw status from std::system, not the exit code: 0 means the tool exited with 0, and
// other values must be taken apart with WIFEXITED and WEXITSTATUS. The shell splits args at
// spaces, so paths in it must contain none.
int run(const std::string& args) {
  std::string cmd = std::string(KIVRA_BINARY_DIR) + "/kvframes " + args + " 2>/dev/null";
  return std::system(cmd.c_str());
}

class KvframesTool : public testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; tests within one process
    // share the folder name, and TearDown removes it between them.
    dir_ = fs::temp_directory_path() / ("kvframes_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Makes the streams the tool should have stored, by decoding the fixture and encoding it with the
// writer library. The quality must equal the tool's or the bytes differ; without alpha that stream
// stays empty. A failed decode is an EXPECT because ASSERT cannot be used in a function returning
// a value.
w::FrameStreams frame_of(const std::string& file, decoders::ImageFormat format, bool alpha,
                         int quality) {
  auto image = decoders::decode_image(format, read(fixture(file)), file);
  EXPECT_TRUE(image.ok()) << file;
  w::FrameStreams s;
  s.colour = w::encode_colour_jpeg(image.pixels.data(), image.width, image.height, quality);
  if (alpha) s.alpha = w::encode_alpha_jpeg(image.pixels.data(), image.width, image.height, quality);
  return s;
}

TEST_F(KvframesTool, WritesWhatTheWriterLibraryWrites) {
  const fs::path out = dir_ / "movie.kfa";
  ASSERT_EQ(run("--alpha-kind 1 --values 7,-8,0x10 --quality 80 " + out.string() + " " +
                fixture("alpha32_4x2.bmp") + " " + fixture("transparent_4x4.gif")),
            0);
  w::ArchiveRecipe want;
  want.alpha_kind = 1;
  want.values[0] = 7;
  want.values[1] = -8;
  want.values[2] = 16;
  want.frames.push_back(frame_of("alpha32_4x2.bmp", decoders::ImageFormat::bmp, true, 80));
  want.frames.push_back(frame_of("transparent_4x4.gif", decoders::ImageFormat::gif, true, 80));
  Bytes got = read(out);
  EXPECT_EQ(got, w::write_frame_archive(want));
  auto a = FrameArchive::parse(got, kDefaultFrameArchiveMask);
  ASSERT_TRUE(a);
  // Index 3 gives the number of frames, here two pictures, and index 6 the third header value,
  // written as 0x10 on the command line and read back as 16.
  EXPECT_EQ(archive_value(&*a, 3), 2);
  EXPECT_EQ(archive_value(&*a, 6), 16);
}

TEST_F(KvframesTool, AnotherMaskIsWrittenWhenAsked) {
  const fs::path out = dir_ / "masked.kfa";
  ASSERT_EQ(run("--mask 000102030405060708090a0b0c0d0e0f " + out.string() + " " +
                fixture("rgb24_3x2.bmp")),
            0);
  w::ArchiveRecipe want;
  for (int i = 0; i < 16; ++i) want.mask[i] = static_cast<std::uint8_t>(i);
  // The command names neither an alpha kind nor a quality, so this expects the tool's defaults: no
  // alpha stream and quality 90.
  want.frames.push_back(frame_of("rgb24_3x2.bmp", decoders::ImageFormat::bmp, false, 90));
  EXPECT_EQ(read(out), w::write_frame_archive(want));
}

TEST_F(KvframesTool, BadArgumentsAndInputsFailWithoutAnArchive) {
  const fs::path out = dir_ / "bad.kfa";
  const std::string bmp = fixture("rgb24_3x2.bmp");
  // Status 2 is for arguments refused as such, 1 for well-formed commands whose picture is absent
  // or cannot be decoded.
  struct Case {
    std::string args;
    int status;
  } cases[] = {
      {out.string(), 2},                                   // no pictures
      {"--quality 0 " + out.string() + " " + bmp, 2},
      {"--values 1,2 " + out.string() + " " + bmp, 2},
      {"--mask 0011 " + out.string() + " " + bmp, 2},
      {"--frobnicate " + out.string() + " " + bmp, 2},
      {out.string() + " " + (dir_ / "none.bmp").string(), 1},
      {out.string() + " " + fixture("README.txt"), 1},      // not a picture format
      {out.string() + " " + fixture("rle8_5x4.bmp"), 1},    // a picture we refuse
  };
  for (const auto& c : cases) {
    int r = run(c.args);
    EXPECT_TRUE(WIFEXITED(r) && WEXITSTATUS(r) == c.status) << c.args;
    // All cases name the same output, so an archive left by one would also fail those after it.
    EXPECT_FALSE(fs::exists(out)) << c.args;
  }
}

}  // namespace
}  // namespace kivra::frame_archive
