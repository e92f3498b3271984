#include "engine/engine_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/default_keys.h"
#include "base/hashes.h"
#include "temp_folder.h"

namespace kivra::engine {
namespace {

TEST(EngineSettings, DefaultsComeFromTheSharedDefaults) {
  EngineSettings s;
  EXPECT_EQ(script_key(s), crc32(kDefaultScriptKeyText));
  auto t = pack_name_permutation(s);
  for (auto [a, b] : kDefaultPackNameSwaps) {
    EXPECT_EQ(t[a], b);
    EXPECT_EQ(t[b], a);
  }
  EXPECT_EQ(t[0x00], 0x00);
  EXPECT_FALSE(s.activate_running_instance);
  EXPECT_TRUE(s.vm_quick_forms);
}

TEST(EngineSettings, FileThenOptionsOverrideAndBadLinesAreReported) {
  test::TempFolder t;
  std::ofstream(t.path() / kSettingsFileName) << "# a game's settings\n"
                                                 "script_key_text = MY-GAME-KEY\n"
                                                 "pack_name_swaps=01:02, 10:20\n"
                                                 "no equals sign\n"
                                                 "frobnicate=1\n"
                                                 "activate_running_instance=maybe\n"
                                                 "editor=code --goto \"{path}:{line}\"\r\n";
  EngineSettings s;
  std::vector<std::string> problems;
  load_settings_file(s, t.path() / kSettingsFileName, problems);
  EXPECT_EQ(s.script_key_text, "MY-GAME-KEY");
  auto perm = pack_name_permutation(s);
  EXPECT_EQ(perm[1], 2);
  EXPECT_EQ(perm[0x20], 0x10);
  EXPECT_EQ(perm[0x03], 0x03);  // defaults replaced, not merged
  EXPECT_EQ(s.editor, "code --goto \"{path}:{line}\"");
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find(":4: expected KEY=VALUE"), std::string::npos);
  EXPECT_NE(problems[1].find("unknown setting \"frobnicate\""), std::string::npos);
  EXPECT_NE(problems[2].find("activate_running_instance"), std::string::npos);
  EXPECT_FALSE(s.activate_running_instance);

  std::string error;
  EXPECT_TRUE(apply_setting(s, "activate_running_instance", "1", error));
  EXPECT_TRUE(s.activate_running_instance);
  EXPECT_TRUE(apply_setting(s, "vm_quick_forms", "off", error));
  EXPECT_FALSE(s.vm_quick_forms);
  EXPECT_FALSE(apply_setting(s, "vm_quick_forms", "sometimes", error));
  EXPECT_FALSE(s.vm_quick_forms);
  EXPECT_FALSE(apply_setting(s, "pack_name_swaps", "01:2G0", error));
  EXPECT_FALSE(apply_setting(s, "start_guard_timeout_ms", "-1", error));
  EXPECT_TRUE(apply_setting(s, "joystick_dead_zone", "40", error));
  EXPECT_EQ(s.joystick_dead_zone_percent, 40);
  EXPECT_FALSE(apply_setting(s, "joystick_dead_zone", "96", error));
  EXPECT_EQ(s.joystick_dead_zone_percent, 40);
  EXPECT_FALSE(apply_setting(s, "script_key_text", "", error));
  EXPECT_EQ(s.script_key_text, "MY-GAME-KEY");

  // A missing file is no problem.
  problems.clear();
  load_settings_file(s, t.path() / "missing.txt", problems);
  EXPECT_TRUE(problems.empty());
}

TEST(EngineSettings, FrameArchiveMaskIsSixteenHexBytes) {
  EngineSettings s;
  EXPECT_EQ(s.frame_archive_mask, kDefaultFrameArchiveMask);
  std::string error;
  // Outer spaces are ignored and the digits may be in either case.
  ASSERT_TRUE(apply_setting(s, "frame_archive_mask", " 00112233445566778899aAbBcCdDeEfF ", error))
      << error;
  const FrameArchiveMask want{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                              0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(s.frame_archive_mask, want);
  // Refused values leave the mask as it was.
  for (const char* bad : {"", "00112233445566778899AABBCCDDEEF", "00112233445566778899AABBCCDDEEFF0",
                          "0x112233445566778899AABBCCDDEEFF", "00112233445566778899AABBCCDDEEFG",
                          "00 112233445566778899AABBCCDDEEF", "-0112233445566778899AABBCCDDEEFF"}) {
    // Length alone is not enough: besides the empty, 31-digit and 33-digit values, the list has
    // four of exactly 32 characters, spoiled by an 0x prefix, a G, an inner space and a minus
    // sign.
    EXPECT_FALSE(apply_setting(s, "frame_archive_mask", bad, error)) << bad;
    EXPECT_EQ(s.frame_archive_mask, want) << bad;
  }
}

TEST(EngineSettings, CommandTemplatesBecomeArgumentVectorsWithoutAShell) {
  using V = std::vector<std::pair<std::string, std::string>>;
  // The path holds a space and a semicolon to show that values are put in after the template is
  // split, so they cannot add arguments.
  const V values{{"path", "/g/my file;rm -rf ~.txt"}, {"line", "12"}};
  EXPECT_EQ(expand_command("emeditor \"{path}\" /l {line}", values),
            (std::vector<std::string>{"emeditor", "/g/my file;rm -rf ~.txt", "/l", "12"}));
  // Even without quotes the path stays one argument, joined to the ":12" that follows it.
  EXPECT_EQ(expand_command("  code   --goto {path}:{line} ", values),
            (std::vector<std::string>{"code", "--goto", "/g/my file;rm -rf ~.txt:12"}));
  // An unknown placeholder is left as written.
  EXPECT_EQ(expand_command("\"my editor\" {unknown} {line}", values),
            (std::vector<std::string>{"my editor", "{unknown}", "12"}));
  EXPECT_TRUE(expand_command("", values).empty());
}

}  // namespace
}  // namespace kivra::engine
