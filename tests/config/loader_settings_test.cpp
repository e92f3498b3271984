// The engine configuration read through the loader, from a pack or a loose
// file, and the loader settings it gives: the extension lists pick the
// fallback order and the loose-files-first option of the current mode picks
// the source order.
#include "engine/config/loader_settings.h"

#include <gtest/gtest.h>

#include "resources/pack_scan.h"
#include "tests/resources/pack_test_support.h"
#include "tools/kbn/config_writers.h"

namespace kivra::config {
namespace {

using test::bytes_of;

TEST(LoaderSettingsFromConfiguration, ConfigurationPicksFallbackAndSourceOrder) {
  struct Case {
    const char* what;
    bool config_in_pack;  // makes the game a packaged one
    std::array<std::uint8_t, 8> image_list;
    std::uint32_t loose_first_developing, loose_first_packaged;
    const char* sky;      // the file "bg/sky" resolves to
    const char* text;     // which copy of the text file is read
  } cases[] = {
      {"packaged, bmp first, loose first when packaged", true, {2, 1}, 0, 1, "bg\\sky.bmp", "loose"},
      {"packaged, png first, loose first only while developing", true, {1, 2}, 1, 0, "bg\\sky.png",
       "packed"},
      {"developing, loose first while developing", false, {1, 2}, 1, 0, "bg\\sky.png", "loose"},
      {"developing, loose first only when packaged", false, {6, 2, 1}, 0, 1, "bg\\sky.bmp", "packed"},
  };
  for (const auto& c : cases) {
    kbn::EngineConfig cfg;
    cfg.screen_width = 800;
    cfg.screen_height = 600;
    cfg.image_extensions = c.image_list;
    cfg.loose_first_developing = c.loose_first_developing;
    cfg.loose_first_packaged = c.loose_first_packaged;
    cfg.title = "demo";
    const auto cfg_bytes = kbn::write_engine_config(cfg);

    test::MemoryFiles files;
    std::vector<PackInputFile> packed = {{"bg\\sky.png", bytes_of("png")},
                                         {"bg\\sky.bmp", bytes_of("bmp")},
                                         {"text\\a.txt", bytes_of("packed")}};
    if (c.config_in_pack) packed.push_back({"kvbin\\kvcfg.kbn", cfg_bytes});
    else files.put("kvbin\\kvcfg.kbn", cfg_bytes);
    files.put("data.kpf", test::make_pack(packed).bytes);
    files.put("text\\a.txt", bytes_of("loose"));

    RecordingReporter reporter;
    RecordingNotices notices;
    PackTable packs(PackSettings::defaults(), reporter, notices);
    ASSERT_EQ(open_game_packs(packs, files, reporter), 0) << c.what;
    EXPECT_EQ(packs.packaged(), c.config_in_pack) << c.what;
    Loader loader(packs, files, reporter, notices);
    auto read = [&](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
      LoadRecord r;
      if (loader.load(r, name, true, true) != 0) return std::nullopt;
      return std::move(r.data);
    };
    auto game = read_engine_configuration(read, DesktopSize{1920, 1080}, reporter);
    ASSERT_TRUE(game) << c.what;
    loader.set_settings(loader_settings_for(*game, false));

    LoadRecord r;
    std::string found;
    ASSERT_EQ(loader.resolve_with_fallback(r, found, "BG/Sky", kImageClass), 0) << c.what;
    EXPECT_EQ(found, c.sky) << c.what;
    auto text = read("text/a.txt");
    ASSERT_TRUE(text) << c.what;
    EXPECT_EQ(std::string(text->begin(), text->end()), c.text) << c.what;
    EXPECT_TRUE(reporter.requests.empty()) << c.what;
  }
}

}  // namespace
}  // namespace kivra::config
