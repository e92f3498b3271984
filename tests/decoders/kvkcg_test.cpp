// The kvkcg tool turns a picture into a `.kcg` that reads back to the same
// pixels, in every storage type; bad arguments and unreadable inputs fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "graphics/decoders/decode_image.h"
#include "tests/decoders/test_images.h"

namespace kivra::decoders {
namespace {

namespace fs = std::filesystem;

// Returns the status from std::system, which is not the plain exit code, so callers only compare
// it with 0. The shell splits args at spaces. Error output is dropped because some runs are meant
// to fail.
int run(const std::string& args) {
  std::string cmd = std::string(KIVRA_BINARY_DIR) + "/kvkcg " + args + " 2>/dev/null";
  return std::system(cmd.c_str());
}

// Gives each test a fresh directory and removes it afterwards. The process id in its name keeps
// test processes running at the same time apart.
class KvkcgTool : public testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kvkcg_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(KvkcgTool, ConvertsInEveryStorage) {
  const std::string in = test::data_path("alpha32_4x2.bmp");
  // The expected pixels come from decoding the source directly, so any difference arises in the
  // conversion or in reading it back. WebP must match exactly as well.
  auto want = decode_image(ImageFormat::bmp, test::read_file(in), "in");
  ASSERT_TRUE(want.ok());
  for (const char* storage : {"raw", "zlib", "snappy", "webp"}) {
    fs::path out = dir_ / (std::string(storage) + ".kcg");
    ASSERT_EQ(run(std::string("--storage ") + storage + " --split 1 " + in + " " + out.string()), 0) << storage;
    auto got = decode_image(ImageFormat::kcg, test::read_file(out.string()), "out");
    ASSERT_TRUE(got.ok()) << storage;
    EXPECT_EQ(test::first_difference(test::picture_of(got), test::picture_of(want)), "") << storage;
  }
}

TEST_F(KvkcgTool, RefusesWhatItCannotDo) {
  const std::string out = (dir_ / "x.kcg").string();
  EXPECT_NE(run("--storage lzma " + test::data_path("rgb24_3x2.bmp") + " " + out), 0);
  EXPECT_NE(run(test::data_path("rle8_5x4.bmp") + " " + out), 0);
  EXPECT_NE(run(test::data_path("README.txt") + " " + out), 0);
  EXPECT_NE(run((dir_ / "missing.png").string() + " " + out), 0);
  EXPECT_NE(run("--split 9 " + test::data_path("rgb24_3x2.bmp") + " " + out), 0);
  EXPECT_NE(run("only-one-path"), 0);
  // The refused conversions above all name this same output path, so one check at the end shows
  // that none of them left a file behind.
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace kivra::decoders
