// User settings: each field's codes, values outside them, short files, the
// settings tool's file, and storing the user value back without ever losing
// the previous file.
#include "engine/config/user_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/host_files.h"
#include "tools/kbn/config_writers.h"

namespace kivra::config {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

static_assert(kbn::kUserMovieRenderer == kMovieRendererIndex && kbn::kUserAllowSse == kAllowSseIndex &&
              kbn::kUserAllowSse2 == kAllowSse2Index && kbn::kUserWorkerThreads == kWorkerThreadsIndex &&
              kbn::kUserKeepDesktopMode == kKeepDesktopModeIndex &&
              kbn::kUserFullScreenScaling == kScalingRuleIndex && kbn::kUserDrawingMode == kDrawingModeIndex &&
              kbn::kUserTitleDoubleClick == kTitleDoubleClickIndex &&
              kbn::kUserPreference == kUserPreferenceIndex &&
              kbn::kUserNoHardwareVertices == kNoHardwareVerticesIndex &&
              kbn::kUser16BitTextures == k16BitTexturesIndex && kbn::kUserTextureOption == kTextureOptionIndex &&
              kbn::kUserNoDesktopComposition == kNoDesktopCompositionIndex &&
              kbn::kUserScriptValue == kUserValueIndex,
              "the settings writer and reader name the same fields");

// Built-in values everywhere except one field.
UserSettings with_field(std::size_t index, std::int32_t value) {
  SettingsFields fields{};
  // Codes no field lists, so only `index` can change anything.
  fields.fill(-7);
  fields[index] = value;
  UserSettings s;
  apply_user_settings(fields, s);
  return s;
}

TEST(UserSettings, EachFieldTakesItsCodes) {
  struct Case {
    std::size_t index;
    std::int32_t code;
    std::function<void(UserSettings&)> expect;  // turns the built-in values into the expected ones
  };
  const Case cases[] = {
      {0, 0, [](UserSettings& s) { s.movie_renderer = false; }},
      {2, 0, [](UserSettings& s) { s.allow_sse = false; }},
      {3, 0, [](UserSettings& s) { s.allow_sse2 = false; }},
      {4, 0, [](UserSettings& s) { s.single_worker = true; }},
      {4, 1, [](UserSettings&) {}},  // any other value keeps the built-in limit
      {6, 0, [](UserSettings& s) { s.keep_desktop_mode = false; }},
      {7, 0, [](UserSettings& s) { s.full_screen_scaling_rule = 1; }},
      {7, 1, [](UserSettings& s) { s.full_screen_scaling_rule = 2; }},
      {7, 2, [](UserSettings& s) { s.full_screen_scaling_rule = 3; }},
      {7, 3, [](UserSettings& s) { s.full_screen_scaling_rule = 0; }},
      {8, 0, [](UserSettings& s) { s.drawing_mode = DrawingMode::gpu_level3; }},
      {8, 2, [](UserSettings& s) { s.drawing_mode = DrawingMode::gpu_level1; }},
      {9, 1, [](UserSettings& s) { s.title_double_click = true; }},
      {10, 1, [](UserSettings& s) { s.user_preference = true; }},
      {12, 1, [](UserSettings& s) { s.no_hardware_vertices = true; }},
      {13, 1, [](UserSettings& s) { s.textures_16bit = true; }},
      {14, 1, [](UserSettings& s) { s.texture_option = true; }},
      {22, 1, [](UserSettings& s) { s.no_desktop_composition = true; }},
      {23, 3, [](UserSettings& s) { s.user_value = 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << c.index << " = " << c.code);
    UserSettings expected;
    c.expect(expected);
    EXPECT_EQ(with_field(c.index, c.code), expected);
  }
}

TEST(UserSettings, CodesOutsideTheListsKeepTheBuiltInValues) {
  const UserSettings built_in;
  for (std::size_t index = 0; index < kSettingsFieldCount; ++index)
    for (std::int32_t code : {2, 4, 7, -1, 0x100, INT32_MIN}) {
      if (index == kWorkerThreadsIndex) continue;  // every value but 0 keeps it: covered below
      if ((index == kScalingRuleIndex || index == kDrawingModeIndex || index == kUserValueIndex) && code == 2)
        continue;  // 2 is one of their codes
      EXPECT_EQ(with_field(index, code), built_in) << "field " << index << " = " << code;
    }
  EXPECT_EQ(with_field(kWorkerThreadsIndex, 2), built_in);
  EXPECT_EQ(with_field(kWorkerThreadsIndex, -1), built_in);
  // An unlisted field with a listed code changes nothing either.
  for (std::size_t index : {1u, 5u, 11u, 15u, 20u, 21u, 24u, 31u}) {
    EXPECT_EQ(with_field(index, 0), built_in) << index;
    EXPECT_EQ(with_field(index, 1), built_in) << index;
  }
}

TEST(UserSettings, DrawingModesAndFixedValues) {
  EXPECT_FALSE(with_field(kDrawingModeIndex, 3).direct3d());  // CPU drawing
  EXPECT_FALSE(with_field(kDrawingModeIndex, 3).pixel_shader_effects());
  EXPECT_TRUE(with_field(kDrawingModeIndex, 0).pixel_shader_effects());
  EXPECT_TRUE(with_field(kDrawingModeIndex, 1).pixel_shader_effects());
  EXPECT_TRUE(with_field(kDrawingModeIndex, 2).direct3d());
  EXPECT_FALSE(with_field(kDrawingModeIndex, 2).pixel_shader_effects());

  UserSettings s;
  s.renderer_work_width = 1;
  s.renderer_work_height = 2;
  s.further_renderer_switches = {true, true, true};
  s.drawing_mode = DrawingMode::gpu_level2;
  apply_user_settings(SettingsFields{}, s);
  EXPECT_EQ(s.renderer_work_width, 512);
  EXPECT_EQ(s.renderer_work_height, 256);
  EXPECT_EQ(s.further_renderer_switches, (std::array<bool, 3>{}));
  EXPECT_EQ(s.drawing_mode, DrawingMode::gpu_level3);  // field 8 = 0
}

TEST(UserSettings, ShortAndLongFiles) {
  // Missing bytes read as 0: one worker, GPU level 3, every switch off.
  const UserSettings empty = user_settings_from(Bytes{});
  EXPECT_TRUE(empty.single_worker);
  EXPECT_EQ(empty.drawing_mode, DrawingMode::gpu_level3);
  EXPECT_FALSE(empty.movie_renderer);
  EXPECT_FALSE(empty.allow_sse2);
  EXPECT_EQ(empty.full_screen_scaling_rule, 1);

  // A partial last integer keeps its bytes as the low bytes.
  const Bytes eighteen = {1, 0, 0, 0, 9, 9, 9, 9, 1, 0, 0, 0, 1, 0, 0, 0, 0x01, 0x02};
  const SettingsFields fields = read_settings_fields(eighteen);
  EXPECT_EQ(fields[0], 1);
  EXPECT_EQ(fields[1], 0x09090909);
  EXPECT_EQ(fields[4], 0x0201);
  EXPECT_EQ(fields[5], 0);
  EXPECT_EQ(fields[31], 0);

  // Bytes past the 128th are not fields.
  Bytes longer = kbn::write_settings_fields(SettingsFields{});
  longer.resize(200, 0x01);
  EXPECT_EQ(read_settings_fields(longer), SettingsFields{});
}

TEST(UserSettings, TheSettingsToolsDefaultFile) {
  const UserSettings s = user_settings_from(kbn::write_settings_fields(kbn::default_user_settings()));
  EXPECT_TRUE(s.movie_renderer);
  EXPECT_TRUE(s.allow_sse);
  EXPECT_TRUE(s.allow_sse2);
  EXPECT_FALSE(s.single_worker);
  EXPECT_FALSE(s.keep_desktop_mode);
  EXPECT_EQ(s.full_screen_scaling_rule, 1);
  EXPECT_EQ(s.drawing_mode, DrawingMode::cpu);
  EXPECT_EQ(s.user_value, 0);
}

class SettingsFolder : public testing::Test {
protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("kivra-config-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void put(const std::string& name, const Bytes& bytes) {
    std::ofstream(root_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
  }
  Bytes get(const std::string& name) const {
    return platform::read_host_file((root_ / name).string()).value_or(Bytes{});
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_;
};

TEST_F(SettingsFolder, ReadsTheFileOfTheProgramFolder) {
  platform::HostFiles files(root_.string());
  UserSettings s;
  s.user_value = 2;
  EXPECT_FALSE(read_user_settings(files, s));  // missing: start-up stops
  EXPECT_EQ(s.user_value, 2);                  // and nothing changed

  SettingsFields fields = kbn::default_user_settings();
  fields[kbn::kUserScriptValue] = 1;
  fields[kbn::kUser16BitTextures] = 1;
  put("KVCFG.DAT", kbn::write_settings_fields(fields));  // a name written on a case-blind system
  EXPECT_TRUE(read_user_settings(files, s));
  EXPECT_EQ(s.user_value, 1);
  EXPECT_TRUE(s.textures_16bit);
}

TEST_F(SettingsFolder, StoresTheUserValueAndKeepsEveryOtherByte) {
  platform::HostFiles files(root_.string());
  Bytes original = kbn::write_settings_fields(kbn::default_user_settings());
  original.insert(original.end(), {0xDE, 0xAD});  // whatever lies past the fields survives
  put("kvcfg.dat", original);
  UserSettings s = user_settings_from(original);

  EXPECT_EQ(store_user_value(files, 2, s), StoreResult::stored);
  EXPECT_EQ(s.user_value, 2);
  Bytes expected = original;
  expected[23 * 4] = 2;
  EXPECT_EQ(get("kvcfg.dat"), expected);
  EXPECT_EQ(names(), std::vector<std::string>{"kvcfg.dat"});  // no temporary file left

  // Only 0-3: a refused value touches neither the file nor the settings.
  for (int bad : {7, 4, -1, 256}) {
    EXPECT_EQ(store_user_value(files, bad, s), StoreResult::refused_value) << bad;
    EXPECT_EQ(s.user_value, 2);
    EXPECT_EQ(get("kvcfg.dat"), expected);
  }

  // A short file comes back whole: 128 bytes, the rest zero.
  put("kvcfg.dat", Bytes{1, 0, 0, 0});
  EXPECT_EQ(store_user_value(files, 3, s), StoreResult::stored);
  Bytes padded(128, 0);
  padded[0] = 1;
  padded[23 * 4] = 3;
  EXPECT_EQ(get("kvcfg.dat"), padded);
}

TEST_F(SettingsFolder, AMissingFileIsNotCreatedByTheStore) {
  platform::HostFiles files(root_.string());
  UserSettings s;
  EXPECT_EQ(store_user_value(files, 1, s), StoreResult::unreadable);
  EXPECT_EQ(s.user_value, 0);
  EXPECT_TRUE(names().empty());
}

TEST_F(SettingsFolder, AFailedOrInterruptedStoreKeepsThePreviousFile) {
  const Bytes original = kbn::write_settings_fields(kbn::default_user_settings());
  put("kvcfg.dat", original);
  platform::HostFiles files(root_.string());
  UserSettings s = user_settings_from(original);

  // Just before the new file takes the old one's place, the old one is still whole.
  bool checked = false;
  files.set_before_rename_hook([&] {
    EXPECT_EQ(get("kvcfg.dat"), original);
    checked = true;
  });
  EXPECT_EQ(store_user_value(files, 1, s), StoreResult::stored);
  EXPECT_TRUE(checked);

  // The write fails at the last moment (its temporary file vanishes): the
  // previous file stays and the settings keep their value.
  const Bytes before = get("kvcfg.dat");
  files.set_before_rename_hook([&] {
    for (const auto& name : names())
      if (name != "kvcfg.dat") fs::remove(root_ / name);
  });
  EXPECT_EQ(store_user_value(files, 3, s), StoreResult::unwritable);
  EXPECT_EQ(s.user_value, 1);
  EXPECT_EQ(get("kvcfg.dat"), before);
  EXPECT_EQ(names(), std::vector<std::string>{"kvcfg.dat"});
}

}  // namespace
}  // namespace kivra::config
