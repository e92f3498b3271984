// The demo novel as `make demo` builds it with our tools (scripts/run-demo):
// loose files, the shipped pack (beside the game folder's settings or in
// its pac subfolder) and the one-file program play the same game and give
// the same variables and the same picture; the transitions between its
// scenes, its dialogue window, its opening movie and its sound look and
// sound as they should at fixed frames of the recorded first and second
// runs (tests/e2e/demo_play). The whole story played through is
// demo_playthrough_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "sound/laws.h"

#include "tests/e2e/demo_run.h"
#include "tools/movie_fixtures/theora_fixture.h"

namespace kivra::e2e::demo {
namespace {

const Rgb sky_top{40, 50, 220}, sepia_top{84, 66, 22}, title_top{16, 12, 40}, red{220, 60, 50};

// Field `index` of a kvcfg.dat file (32 little-endian integers).
std::int32_t settings_field(const std::filesystem::path& file, int index) {
  const std::string bytes = read_text(file);
  if (bytes.size() < 128) return -1;
  std::int32_t v;
  std::memcpy(&v, bytes.data() + 4 * index, 4);
  return v;
}

TEST_F(DemoTest, LooseFilesPackAndOneFileProgramRunTheSameGame) {
  // The shipped pack in a `pac` subfolder (any letter case) is found too.
  std::filesystem::create_directories(file("pac") / "Pac");
  std::filesystem::copy_file(file("game") / "demo.kpf", file("pac") / "Pac" / "DEMO.KPF");
  std::filesystem::copy_file(file("game") / "kvcfg.dat", file("pac") / "kvcfg.dat");

  struct Form {
    const char* name;
    std::string program, folder;
  };
  const Form forms[] = {
      {"loose", built("kivra"), quoted("loose")},
      {"game", built("kivra"), quoted("game")},
      {"pac", built("kivra"), quoted("pac")},
      // The one-file game finds its data in itself; its folder holds only kvcfg.dat.
      {"bundle", "cd " + quoted("bundle") + " && " + quoted("bundle/demo"), ""},
  };
  std::string first_dump;
  Picture first_shot;
  for (const Form& f : forms) {
    // The first run up to line 4 of scene 1: settings changed, the name given.
    ProgramResult r = launch(f.program, 210, playing("first_run.txt") + capture_to(f.name), f.folder);
    ASSERT_EQ(r.exit_code, 0) << f.name << "\n" << r.output;
    const std::string text = variables(f.name);
    const Picture picture = shot(f.name);
    ASSERT_EQ(picture.width, 640) << f.name;
    ASSERT_EQ(picture.height, 480) << f.name;
    EXPECT_EQ(values_of(text, var::scene), "1") << f.name;
    EXPECT_EQ(values_of(text, var::player), "\"Aki\"") << f.name;
    EXPECT_EQ(values_of(text, var::said), "4") << f.name;
    EXPECT_EQ(values_of(text, var::music_level), "1") << f.name;
    // The settings went back into each form's own kvcfg.dat.
    EXPECT_EQ(settings_field(file(f.name) / "kvcfg.dat", 23), 1) << f.name;
    // The day sky's top row and the guide's portrait (its face, less the eyes) whole on screen.
    EXPECT_EQ(picture.at(0, 0), sky_top) << f.name;
    EXPECT_EQ(picture.count(Rgb{236, 188, 160}), 80u * 80u - 2 * 12 * 12) << f.name;
    if (first_dump.empty()) {
      first_dump = text;
      first_shot = picture;
    } else {
      EXPECT_EQ(text, first_dump) << f.name;
      EXPECT_TRUE(picture.pixels == first_shot.pixels) << f.name;
    }
  }
}

// Into scene 1, at frame 128 of the first run, the title is half
// cross-faded into the day sky. Into scene 3, at frame 170 of the second
// run, dusk (the sky in sepia with the red sign pasted on) is blurring out:
// only the sign's middle keeps its exact colour.
TEST_F(DemoTest, TransitionsCrossFadeAndBlurOut) {
  const Picture fading = screenshot(128, playing("first_run.txt"));
  ASSERT_EQ(fading.width, 640);
  const Rgb top = fading.at(0, 0);
  EXPECT_TRUE(top.r > title_top.r && top.r < sky_top.r) << top;
  EXPECT_TRUE(top.g > title_top.g && top.g < sky_top.g) << top;
  EXPECT_TRUE(top.b > title_top.b && top.b < sky_top.b) << top;

  const ProgramResult first = run(900, playing("first_run.txt"));
  ASSERT_EQ(first.exit_code, 0) << first.output;
  const Picture blurred = screenshot(170, playing("second_run.txt"), "game");
  ASSERT_EQ(blurred.width, 640);
  EXPECT_EQ(blurred.at(160, 240), red);  // the sign's centre, far from its edges
  const std::size_t whole = blurred.count(red);
  EXPECT_GT(whole, 0u);
  EXPECT_LT(whole, 120u * 120u / 2);
}

// Into scene 2, at frame 278 of the first run, dusk has wiped in over the
// day sky through the rule mask up to x = 360 (nine bands of 40 pixels),
// with a hard edge. In the ending, at frame 340 of the second run, the red
// lantern, turned 165 degrees, lies over the night within its 120 x 120
// place, its corners cut off and see-through.
TEST_F(DemoTest, TransitionsRuleWipeAndRotation) {
  const Picture wiping = screenshot(278, playing("first_run.txt"));
  ASSERT_EQ(wiping.width, 640);
  for (int x : {0, 180, 359}) EXPECT_EQ(wiping.at(x, 0), sepia_top) << x;
  for (int x : {360, 500, 639}) EXPECT_EQ(wiping.at(x, 0), sky_top) << x;
  for (int y : {100, 320, 479}) {
    EXPECT_EQ(wiping.at(359, y), wiping.at(0, y)) << y;
    EXPECT_EQ(wiping.at(360, y), wiping.at(639, y)) << y;
    EXPECT_NE(wiping.at(359, y), wiping.at(360, y)) << y;
  }

  const ProgramResult first = run(900, playing("first_run.txt"));
  ASSERT_EQ(first.exit_code, 0) << first.output;
  const Picture turning = screenshot(340, playing("second_run.txt"), "game");
  ASSERT_EQ(turning.width, 640);
  EXPECT_EQ(turning.at(320, 240), red);
  for (int x : {260, 379})
    for (int y : {180, 299}) {
      EXPECT_NE(turning.at(x, y), red) << x << "," << y;
      EXPECT_EQ(turning.at(x, y), turning.at(200, y)) << "the night shows through the corner " << x << "," << y;
    }
  for (int y = 0; y < turning.height; ++y)
    for (int x = 0; x < turning.width; ++x)
      if (turning.at(x, y) == red) {
        ASSERT_TRUE(x >= 260 && x < 380 && y >= 180 && y < 300) << x << "," << y;
      }
  const std::size_t shown = turning.count(red);
  EXPECT_GT(shown, 120u * 120u * 3 / 4);
  EXPECT_LT(shown, 120u * 120u);
}

// Scene 1's dialogue window: its light pixels (white to pale yellow;
// nothing else on screen is that light) lie inside the box and the name
// plate, and there are plenty of them.
TEST_F(DemoTest, DialogueTextAppearsInsideTheBoxAndNowhereElse) {
  ProgramResult r = run(200, playing("first_run.txt") + " --screenshot " + quoted("dialogue.png"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  if (fonts_missing(r)) GTEST_SKIP() << r.output;
  const Picture picture = shot("dialogue");
  ASSERT_EQ(picture.width, 640);
  struct Area {
    int x0, y0, x1, y1;
    bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  };
  const Area box{20, 352, 620, 464}, plate{36, 330, 196, 366};
  std::size_t inside_box = 0, inside_plate = 0, outside = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const Rgb p = picture.at(x, y);
      if (p.r < 200 || p.g < 200 || p.b < 150) continue;
      if (plate.holds(x, y))
        ++inside_plate;
      else if (box.holds(x, y))
        ++inside_box;
      else
        ++outside;
    }
  EXPECT_GT(inside_box, 1500u);
  EXPECT_GT(inside_plate, 50u);  // "Kiv"
  EXPECT_EQ(outside, 0u);
}

// Scene 1 with a player: a click and then Enter each move the dialogue on
// a line, and Escape asks "Quit the demo?", which the headless box answers
// with its default, No, so the demo runs on and a last click moves it on
// once more. Only the box then holds other text than one line before.
TEST_F(DemoTest, ClicksAndKeysMoveTheDialogueOnAndEscapeAsksBeforeQuitting) {
  const std::string start = "110 text Aki\n120 key_down return\n121 key_up return\n"
                            "170 mouse_down 1 100 200\n171 mouse_up 1 100 200\n"
                            "190 key_down return\n191 key_up return\n";
  std::ofstream(file("before.txt")) << start;
  std::ofstream(file("after.txt")) << start << "200 key_down escape\n201 key_up escape\n"
                                   << "220 mouse_down 1 100 200\n221 mouse_up 1 100 200\n";
  copy_form("game", "game2");
  const ProgramResult before = run(240, " --input-script " + quoted("before.txt") + capture_to("before"));
  const ProgramResult after = run(240, " --input-script " + quoted("after.txt") + capture_to("after"), "game2");
  EXPECT_EQ(before.exit_code, 0) << before.output;
  EXPECT_EQ(after.exit_code, 0) << after.output;
  const std::string one = variables("before"), two = variables("after");
  EXPECT_EQ(values_of(one, var::said), "3");
  EXPECT_EQ(values_of(one, var::quit_asked), "0");
  EXPECT_EQ(values_of(two, var::said), "4");
  EXPECT_EQ(values_of(two, var::quit_asked), "1");
  EXPECT_EQ(values_of(two, var::quit_answer), "2");  // No
  EXPECT_EQ(before.output.find("Quit the demo?"), std::string::npos);
  EXPECT_NE(after.output.find("Quit the demo?"), std::string::npos) << after.output;
  if (fonts_missing(after)) return;
  const Picture a = shot("before"), b = shot("after");
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(b.width, 640);
  std::size_t differ_in_box = 0, differ_elsewhere = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      (x >= 20 && x < 620 && y >= 352 && y < 464 ? differ_in_box : differ_elsewhere) += 1;
    }
  EXPECT_GT(differ_in_box, 500u);
  EXPECT_EQ(differ_elsewhere, 0u);
}

// The opening movie (one second, each frame showing its index as a
// barcode) plays in its screen at (560, 12) of the title on the fake clock:
// later frames of the run show later movie frames, and once the movie's
// task took the screen away the night sky is back there.
TEST_F(DemoTest, TheOpeningMoviePlaysInItsScreenAndGoes) {
  // The barcode of the 66 x 50 screen area, or -1.
  const auto frame_in = [](const Picture& p) {
    std::vector<std::uint8_t> bgra;
    for (int y = 12; y < 62; ++y)
      for (int x = 560; x < 626; ++x) {
        const Rgb c = p.at(x, y);
        bgra.insert(bgra.end(), {std::uint8_t(c.b), std::uint8_t(c.g), std::uint8_t(c.r), 255});
      }
    return movie_fixtures::read_barcode(bgra.data(), 66 * 4, 66, 50);
  };
  const Picture early = screenshot(10), later = screenshot(40), gone = screenshot(80);
  ASSERT_EQ(early.width, 640);
  ASSERT_EQ(later.width, 640);
  ASSERT_EQ(gone.width, 640);
  const int a = frame_in(early), b = frame_in(later);
  EXPECT_GE(a, 0);
  EXPECT_GT(b, a);
  EXPECT_LT(b, 30);
  EXPECT_EQ(frame_in(gone), -1);
  EXPECT_EQ(gone.at(600, 40), gone.at(500, 40)) << "the sky's row is even where the screen was";
}

// The title's music fades in to its level; the chime, panned hard left,
// sounds when a menu button is chosen (Start, at frame 60), and never in a
// run where nothing is chosen.
TEST_F(DemoTest, MusicFadesInToItsLevelAndTheChimeSoundsForAChoice) {
  std::ofstream(file("start.txt")) << "60 key_down return\n61 key_up return\n";
  copy_form("game", "quiet");
  const ProgramResult r = run(400, " --input-script " + quoted("start.txt") + " --audio-out " + quoted("sound.wav"));
  const ProgramResult q = run(240, " --audio-out " + quoted("quiet.wav"), "quiet");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  ASSERT_EQ(q.exit_code, 0) << q.output;
  const std::vector<std::int16_t> s = wav_samples(read_text(file("sound.wav")));
  const std::vector<std::int16_t> quiet = wav_samples(read_text(file("quiet.wav")));
  ASSERT_GE(s.size() / 2, 44100u * 6) << "the recording is shorter than the run";
  ASSERT_GE(quiet.size() / 2, 44100u * 3) << "the recording is shorter than the run";
  // The music (sine notes of amplitude 8000, the same on both sides) fades
  // in over 2 s to volume 200; the chime is panned hard left, so the right
  // side is the music alone.
  const double level = 8000 / std::sqrt(2.0) * std::pow(10.0, sound::volume_mb(200) / 2000.0);
  EXPECT_NEAR(rms(s, 2.5, 3.5, 1), level, level * 0.03);
  EXPECT_LT(rms(s, 0.25, 0.5, 1), level * 0.2);
  EXPECT_GT(rms(s, 1.25, 1.5, 1), rms(s, 0.5, 0.75, 1) * 2);
  EXPECT_NEAR(rms(quiet, 2.5, 3.5, 1), level, level * 0.03);
  // The chime: 0.3 s of sound at the frame of the choice, once.
  const double chosen = seconds_at(60);
  EXPECT_LT(rms(s, 0.0, chosen - 0.1, 2), 30);
  EXPECT_GT(rms(s, chosen - 0.05, chosen + 0.2, 2), 300);
  EXPECT_LT(rms(s, chosen + 0.5, 6.0, 2), 30);
  EXPECT_LT(rms(quiet, 0.0, 4.0, 2), 30);
}

}  // namespace
}  // namespace kivra::e2e::demo
