#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "layer_harness.h"
#include "resources/loader.h"
#include "resources/notices.h"
#include "resources/pack_table.h"

namespace kivra::graphics::testing_layers {
namespace {

namespace fs = std::filesystem;

// A game folder with a picture file and a text file, read through the
// loader the engine uses.
struct GameFolder {
  fs::path dir;
  NullNotices notices;
  RecordingReporter loader_reports;
  std::unique_ptr<FolderFileAccess> files;
  std::unique_ptr<PackTable> packs;
  std::unique_ptr<Loader> loader;

  explicit GameFolder(const std::string& name) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    dir = fs::temp_directory_path() / ("kivra_layer_files_" + name + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "game");
    std::ofstream(dir / "game" / "pic.png", std::ios::binary) << "picture bytes";
    std::ofstream(dir / "game" / "notes.txt", std::ios::binary) << "text";
    // Lies beside the game folder, so "../outside.png" names a file that really exists and the
    // case cannot pass just because it is missing.
    std::ofstream(dir / "outside.png", std::ios::binary) << "outside the game";
    files = std::make_unique<FolderFileAccess>(dir / "game");
    packs = std::make_unique<PackTable>(PackSettings::defaults(), loader_reports, notices);
    loader = std::make_unique<Loader>(*packs, *files, loader_reports, notices);
  }
  ~GameFolder() {
    // The loader goes before the folder it reads is removed; files and packs, which it was built
    // on, are destroyed after this body.
    loader.reset();
    fs::remove_all(dir);
  }
};

std::uint32_t first_pixel(const LayerRecord& r) {
  // Bytes are stored blue first, so 0C 0B 0A FF reads as 0xFF0A0B0C. Alpha is widened before its
  // shift because 0xFF << 24 does not fit an int.
  const std::uint8_t* p = r.owned_pixels->pixel(0, 0);
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}

TEST(LayerImageFiles, FilesComeThroughTheLoaderAndTheDecoderSeam) {
  struct Case {
    const char* file;
    bool decoder;
    int width;            // of the layer afterwards
    std::uint32_t pixel;  // its first pixel
    bool has_alpha;
    std::string decoded;  // the bytes the decoder was handed
  };
  const Case cases[] = {
      {"missing.png", true, 1, 0x00808080, false, ""},  // the placeholder, no message
      {"", true, 1, 0x00808080, false, ""},
      {"pic.png", false, 1, 0x00808080, false, ""},  // found, nothing decodes yet
      {"pic.png", true, 2, 0xFF0A0B0C, true, "picture bytes"},
      {"pic", true, 2, 0xFF0A0B0C, true, "picture bytes"},  // the extension is completed
      {"notes.txt", true, 1, 0x00808080, false, ""},        // only image names are looked for
      {"../outside.png", true, 1, 0x00808080, false, ""},   // never leaves the game folder
  };
  for (const Case& c : cases) {
    // Declared before the harness so that it outlives it, as ctx.loader is a bare pointer into it.
    // Cases share folder names, which works because each folder is removed before the next is
    // made.
    GameFolder folder(c.decoder ? "d" : "n");
    LayerHarness h;
    h.ctx.loader = folder.loader.get();
    std::string decoded;
    if (c.decoder) {
      h.ctx.decode_image = [&](const LoadRecord& record) -> std::optional<CachedImage> {
        decoded.assign(record.data.begin(), record.data.end());
        CachedImage image;
        image.width = 2;
        image.height = 1;
        image.pixels = {0x0C, 0x0B, 0x0A, 0xFF, 1, 2, 3, 4};
        // Comes to 20 bytes: the row of 8 given above, a zeroed spare row of 8 and 4 more.
        image.pixels.resize(2 * 4 * 2 + 4);
        image.flags = 1;
        return image;
      };
    }
    ASSERT_TRUE(h.start(std::string("set_layer name=\"a\" number=1 file=\"") + c.file + "\""));
    h.run_to_end();
    EXPECT_EQ(h.numbers(), std::vector<int>{}) << c.file;
    // An empty string here also proves that the decoder was not called for names that were not
    // found.
    EXPECT_EQ(decoded, c.decoded) << c.file;
    const LayerRecord* r = h.record("W0/a.1");
    ASSERT_NE(r, nullptr) << c.file;
    EXPECT_EQ(r->width, c.width) << c.file;
    EXPECT_EQ(r->image_width, c.width) << c.file;
    EXPECT_EQ(first_pixel(*r), c.pixel) << c.file;
    EXPECT_EQ(r->has_alpha, c.has_alpha) << c.file;
  }
}

}  // namespace
}  // namespace kivra::graphics::testing_layers
