// The demo novel played through headless from recorded input on the fake
// clock, in two runs of one game folder (tests/e2e/demo_play): the first
// changes a setting, starts a game with the name given in the input
// dialog, plays scene 1, makes the choice of scene 2, saves into slot 1
// and quits; the second loads slot 1, saves into slot 2 on the way, plays
// scene 3 and the ending and quits from the title. Checked: the variables
// at the end of each run, the save files and the settings file on disk,
// the recorded sound, and the screen at fixed frames against the small
// pictures in tests/e2e/demo_play/pictures.
//
// When the demo changes on purpose, remake those pictures with
// scripts/update-demo-pictures (it runs this test with
// KIVRA_UPDATE_DEMO_PICTURES=1, which writes them instead of comparing).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/screenshot.h"
#include "sound/laws.h"

#include "tests/e2e/demo_run.h"

namespace kivra::e2e::demo {
namespace {

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// What a save file of the demo must hold: the save image header and five
// blocks, the first four variables (record kind 0), the fifth the
// thumbnail (a layer image, kind 1).
void expect_demo_save(const std::filesystem::path& path) {
  const std::string bytes = read_text(path);
  ASSERT_GT(bytes.size(), 4112u) << path;
  EXPECT_EQ(bytes.substr(0, 4), "KVSD") << path;
  EXPECT_EQ(u32_at(bytes, 4), 480u) << path;
  EXPECT_EQ(u32_at(bytes, 8), 5u) << path;
  EXPECT_EQ(u32_at(bytes, 12), 1024u) << path;
  for (std::uint32_t block = 1; block <= 6; ++block) {
    const std::uint32_t at = u32_at(bytes, 16 + 4 * (block - 1));
    if (block == 6) {
      EXPECT_EQ(at, 0u) << path;
      continue;
    }
    ASSERT_GE(at, 4112u) << path << " block " << block;
    ASSERT_LT(at + 5, bytes.size()) << path << " block " << block;
    EXPECT_EQ(u32_at(bytes, at), block) << path;
    EXPECT_EQ(static_cast<int>(bytes[at + 4]), block == 5 ? 1 : 0) << path << " block " << block;
  }
}

// The 160 x 120 picture made of the means of 4 x 4 squares of a screen.
Picture small(const Picture& p) {
  Picture out{p.width / 4, p.height / 4, {}};
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx) {
          const Rgb c = p.at(4 * x + dx, 4 * y + dy);
          r += c.r, g += c.g, b += c.b;
        }
      out.pixels.push_back({(r + 8) / 16, (g + 8) / 16, (b + 8) / 16});
    }
  return out;
}

// A screen against its committed picture: it may differ a little (text
// edges drawn by another FreeType), not in what is shown where.
void expect_like_picture(const Picture& screen, const std::string& name) {
  ASSERT_EQ(screen.width, 640) << name;
  ASSERT_EQ(screen.height, 480) << name;
  const Picture mine = small(screen);
  const std::filesystem::path ref =
      std::filesystem::path(KIVRA_SOURCE_DIR) / "tests/e2e/demo_play/pictures" / (name + ".png");
  if (std::getenv("KIVRA_UPDATE_DEMO_PICTURES")) {
    std::vector<std::uint8_t> bgra;
    for (const Rgb& c : mine.pixels)
      bgra.insert(bgra.end(), {std::uint8_t(c.b), std::uint8_t(c.g), std::uint8_t(c.r), 0xFF});
    std::filesystem::create_directories(ref.parent_path());
    ASSERT_TRUE(engine::write_png_bgra(ref, bgra, mine.width, mine.height)) << ref;
    std::printf("wrote %s\n", ref.string().c_str());
    return;
  }
  const Picture want = read_png(ref);
  ASSERT_EQ(want.width, mine.width) << ref << " (remake it with scripts/update-demo-pictures)";
  ASSERT_EQ(want.height, mine.height) << ref;
  std::size_t far = 0;
  double total = 0;
  for (std::size_t i = 0; i < mine.pixels.size(); ++i) {
    const Rgb a = mine.pixels[i], b = want.pixels[i];
    const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    total += d;
    far += d > 16;
  }
  EXPECT_LT(far, mine.pixels.size() / 100) << name << ": pixels far from " << ref;
  EXPECT_LT(total / static_cast<double>(mine.pixels.size()), 1.5) << name << ": mean difference from " << ref;
}

double music_level(int volume) { return 8000 / std::sqrt(2.0) * std::pow(10.0, sound::volume_mb(volume) / 2000.0); }

TEST_F(DemoTest, PlaysTheStoryThroughAcrossTwoRunsWithASaveBetween) {
  // Run 1, to its end: Quit (Escape, Yes) comes at frame 450.
  const ProgramResult first =
      run(900, playing("first_run.txt") + capture_to("first") + " --audio-out " + quoted("first.wav"));
  ASSERT_EQ(first.exit_code, 0) << first.output;
  EXPECT_NE(first.output.find("What is your name, traveller?"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("Quit the demo?"), std::string::npos) << first.output;
  const std::string one = variables("first");
  EXPECT_EQ(values_of(one, var::player), "\"Aki\"");
  EXPECT_EQ(values_of(one, var::scene), "2");
  EXPECT_EQ(values_of(one, var::path), "2");  // "Read the old map"
  EXPECT_EQ(values_of(one, var::said), "6");
  EXPECT_EQ(values_of(one, var::music_level), "1");
  EXPECT_EQ(values_of(one, var::settings_changed), "1");
  EXPECT_EQ(values_of(one, var::saves_made), "1");
  EXPECT_EQ(values_of(one, var::thumb_width), "128");
  EXPECT_EQ(values_of(one, var::quit_asked), "1");
  EXPECT_EQ(values_of(one, var::quit_answer), "1");
  EXPECT_EQ(values_of(one, var::endings_seen), "0");
  // On disk: slot 1 and the music volume level in the settings file.
  expect_demo_save(file("game") / "save" / "slot1.sd");
  EXPECT_FALSE(std::filesystem::exists(file("game") / "save" / "slot2.sd"));
  const std::string settings = read_text(file("game") / "kvcfg.dat");
  ASSERT_EQ(settings.size(), 128u);
  EXPECT_EQ(u32_at(settings, 4 * 23), 1u);
  const std::string slot1 = read_text(file("game") / "save" / "slot1.sd");
  // The music plays through the run: it fades in, then the settings make
  // it soft at frame 90; the chime sounds on the left at each menu choice
  // (Settings at 70, ..., Start at 120, the answer at 350) and only then.
  const std::vector<std::int16_t> s1 = wav_samples(read_text(file("first.wav")));
  ASSERT_GE(s1.size() / 2, static_cast<std::size_t>(seconds_at(440) * 44100));
  EXPECT_GT(rms(s1, 0.5, 1.0, 1), music_level(200) * 0.1);
  EXPECT_NEAR(rms(s1, seconds_at(96), seconds_at(114), 1), music_level(120), music_level(120) * 0.05);
  EXPECT_NEAR(rms(s1, 3.0, 7.0, 1), music_level(120), music_level(120) * 0.05);
  EXPECT_LT(rms(s1, 0.0, seconds_at(70) - 0.1, 2), 30);
  for (int frame : {70, 120, 350}) EXPECT_GT(rms(s1, seconds_at(frame) - 0.05, seconds_at(frame) + 0.2, 2), 300) << frame;
  EXPECT_LT(rms(s1, seconds_at(140), seconds_at(340), 2), 30);

  // Run 2 on the same folder, to its end: Quit on the title at frame 450.
  const ProgramResult second =
      run(900, playing("second_run.txt") + capture_to("second") + " --audio-out " + quoted("second.wav"));
  ASSERT_EQ(second.exit_code, 0) << second.output;
  const std::string two = variables("second");
  EXPECT_EQ(values_of(two, var::loads_made), "1");
  EXPECT_EQ(values_of(two, var::saves_made), "1");
  EXPECT_EQ(values_of(two, var::player), "\"Aki\"");  // came back from the save
  EXPECT_EQ(values_of(two, var::path), "2");
  EXPECT_EQ(values_of(two, var::music_level), "1");  // came back from kvcfg.dat
  EXPECT_EQ(values_of(two, var::scene), "4");
  EXPECT_EQ(values_of(two, var::endings_seen), "1");
  EXPECT_EQ(values_of(two, var::credit_rows), "7");
  EXPECT_EQ(values_of(two, var::title_choice), "3");  // Quit
  EXPECT_EQ(read_text(file("game") / "save" / "slot1.sd"), slot1);
  expect_demo_save(file("game") / "save" / "slot2.sd");
  // The music starts soft this time, as the settings file says.
  const std::vector<std::int16_t> s2 = wav_samples(read_text(file("second.wav")));
  ASSERT_GE(s2.size() / 2, static_cast<std::size_t>(seconds_at(440) * 44100));
  EXPECT_NEAR(rms(s2, 2.5, 7.0, 1), music_level(120), music_level(120) * 0.05);
}

// The screen at fixed frames of both runs: the settings over the title,
// scene 1's dialogue, the choice, the load menu with slot 1's thumbnail,
// and the ending with its credits.
TEST_F(DemoTest, ScreensAtFixedFramesLookAsTheirPictures) {
  const ProgramResult probe = run(1, {});
  if (fonts_missing(probe)) GTEST_SKIP() << probe.output;
  struct Shot {
    int frame;
    const char* name;
  };
  for (const Shot s : {Shot{100, "settings"}, Shot{200, "dialogue"}, Shot{330, "choice"}})
    expect_like_picture(screenshot(s.frame, playing("first_run.txt")), s.name);
  const ProgramResult first = run(900, playing("first_run.txt"));
  ASSERT_EQ(first.exit_code, 0) << first.output;
  for (const Shot s : {Shot{90, "load_menu"}, Shot{400, "ending"}})
    expect_like_picture(screenshot(s.frame, playing("second_run.txt"), "game"), s.name);
}

}  // namespace
}  // namespace kivra::e2e::demo
