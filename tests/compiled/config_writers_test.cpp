// The configuration files land at the documented offsets.
#include <gtest/gtest.h>

#include "base/byte_cursor.h"
#include "tools/kbn/config_writers.h"

namespace kivra::kbn {
namespace {

TEST(ConfigWriters, EngineConfigFieldOffsets) {
  EngineConfig c;
  c.screen_width = 1280;
  c.screen_height = 720;
  c.window_visible = 0;
  c.image_extensions = {10, 9, 8, 7, 6, 5, 4, 3};
  c.sound_extensions = {2, 1, 0, 0};
  c.frame_thread = 1;
  c.debug_mode = 1;
  c.sound_mode = 2;
  c.resizable = 1;
  c.window_frame = 0;
  c.loose_first_developing = 1;
  c.loose_first_packaged = 1;
  c.title = "\x83\x65\x83\x58\x83\x67";  // "テスト" in CP932
  auto bytes = write_engine_config(c);
  // The fixed part ends with the title's length word at 76, so the text starts at 78; three
  // double-byte characters make 6 bytes.
  ASSERT_EQ(bytes.size(), 78u + 6u);
  ByteCursor r(bytes);
  EXPECT_EQ(r.u32(), compiled::kDefaultTag);
  EXPECT_EQ(r.u32(), 555u);
  r.seek(16);
  EXPECT_EQ(r.u32(), 1280u);
  EXPECT_EQ(r.u32(), 720u);
  EXPECT_EQ(r.u32(), 0u);
  EXPECT_EQ(r.u8(), 10);
  // The eight image codes fill bytes 28 to 35, so this reads the last of them, and the four sound
  // codes take 36 to 39.
  r.seek(35);
  EXPECT_EQ(r.u8(), 3);
  EXPECT_EQ(r.u8(), 2);  // +36 first sound code
  r.seek(40);
  // Nine 32-bit words from 40 end at 76, which the position check below confirms.
  for (std::uint32_t want : {1u, 1u, 2u, 1u, 0u, 0u, 1u, 1u, 0u}) EXPECT_EQ(r.u32(), want);
  EXPECT_EQ(r.pos(), 76u);
  EXPECT_EQ(r.u16(), 6u);
  EXPECT_EQ(r.text(6), c.title);
  EXPECT_TRUE(r.at_end());
}

TEST(ConfigWriters, SettingsFilesAre32Integers) {
  SettingsFields f = default_user_settings();
  f[kUserDrawingMode] = 3;
  f[kUserScriptValue] = -1;
  auto user = write_settings_fields(f);
  ASSERT_EQ(user.size(), 128u);
  ByteCursor r(user);
  // Each field takes four bytes, so its index times four is its offset.
  r.seek(4 * kUserDrawingMode);
  EXPECT_EQ(r.i32(), 3);
  r.seek(4 * kUserScriptValue);
  EXPECT_EQ(r.i32(), -1);

  auto save = write_save_location(2);
  ASSERT_EQ(save.size(), 128u);
  for (std::size_t i = 0; i < 32; ++i) {
    // A failed cursor reads zeros, which would match most of the expected values, so each index
    // gets a fresh one.
    ByteCursor s(save);
    s.seek(4 * i);
    EXPECT_EQ(s.i32(), i == kSaveLocationIndex ? 2 : 0) << i;
  }
}

}  // namespace
}  // namespace kivra::kbn
