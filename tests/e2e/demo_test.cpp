// The demo as `make demo` builds it with our tools (scripts/run-demo):
// loose files, the shipped pack (beside the game folder's settings or in its
// pac subfolder) and the one-file program run the same game
// and give the same variables and the same picture; its recorded sound has
// the music at the level it faded in to and the chime looping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sound/laws.h"

#include "tests/e2e/pictures.h"
#include "tests/e2e/program_run.h"
#include "tests/engine/temp_folder.h"
#include "tools/movie_fixtures/theora_fixture.h"

namespace kivra::e2e {
namespace {

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value list of one variable in a --dump-variables file.
std::string values_of(const std::string& dump, int number) {
  const std::string key = "{\"number\":" + std::to_string(number) + ",";
  const auto at = dump.find(key);
  if (at == std::string::npos) return {};
  const auto from = dump.find("\"values\":[", at);
  const auto to = dump.find("]}", from);
  return from == std::string::npos || to == std::string::npos ? std::string() : dump.substr(from + 10, to - from - 10);
}

// The demo prepared afresh in a temporary folder for each test, as
// `make demo` lays it out (loose/, game/, bundle/), and headless runs of it
// on the fake clock that keep their lock folder inside that folder.
class Demo : public ::testing::Test {
protected:
  void SetUp() override {
    ProgramResult prepared = run_shell("KIVRA_BUILD=" + shell_quote(KIVRA_BINARY_DIR) + " " +
                                       source_file("scripts/run-demo") + " --prepare " + quoted_folder());
    ASSERT_EQ(prepared.exit_code, 0) << prepared.output;
  }

  std::filesystem::path file(const std::string& name) const { return work_.path() / name; }
  std::string quoted(const std::string& name) const { return shell_quote(file(name).string()); }
  std::string quoted_folder() const { return shell_quote(work_.path().string()); }

  // `program` (a shell command's start) for `frames` frames; `extra` is
  // appended to the options, `folder` is the last argument (may be empty).
  ProgramResult launch(const std::string& program, int frames, const std::string& extra,
                       const std::string& folder) const {
    return run_shell(program + " --headless --fake-clock --frames " + std::to_string(frames) +
                     " --set lock_folder=" + quoted_folder() + extra + " " + folder);
  }
  // The engine on one of the prepared game folders.
  ProgramResult run(int frames, const std::string& extra, const std::string& folder = "game") const {
    return launch(built("kivra"), frames, extra, quoted(folder));
  }
  // Options that write the screen and the variables at the end to <name>.png and <name>.json.
  std::string capture_to(const std::string& name) const {
    return " --screenshot " + quoted(name + ".png") + " --dump-variables=" + quoted(name + ".json");
  }
  std::string variables(const std::string& name) const { return read_text(file(name + ".json")); }
  Picture shot(const std::string& name) const { return read_png(file(name + ".png")); }
  // The game's screen after `frames` frames.
  Picture screenshot(int frames) const {
    const std::string name = "frame_" + std::to_string(frames);
    ProgramResult r = run(frames, " --screenshot " + quoted(name + ".png"));
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return shot(name);
  }

private:
  engine::test::TempFolder work_;
};

TEST_F(Demo, LooseFilesPackAndOneFileProgramRunTheSameGame) {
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
    ProgramResult r = launch(f.program, 80, capture_to(f.name), f.folder);
    ASSERT_EQ(r.exit_code, 0) << f.name << "\n" << r.output;
    const std::string text = variables(f.name);
    const Picture picture = shot(f.name);
    ASSERT_EQ(picture.width, 640) << f.name;
    ASSERT_EQ(picture.height, 480) << f.name;
    // Scene 1 doubled 10, scene 3 summed the table's scores and kept the best row.
    EXPECT_EQ(values_of(text, 1005), "20") << f.name;
    EXPECT_EQ(values_of(text, 1009), "70") << f.name;
    EXPECT_EQ(values_of(text, 1011), "\"beta\"") << f.name;
    // Scene 4 saved the total and a layer's image and loaded both back.
    EXPECT_EQ(values_of(text, 1014), "70") << f.name;
    EXPECT_EQ(values_of(text, 1016), "1") << f.name;
    // Scene 2: the sky's top row and both opaque cards whole on screen.
    EXPECT_EQ(picture.at(0, 0), (Rgb{40, 50, 220})) << f.name;
    EXPECT_EQ(picture.count(Rgb{220, 60, 50}), 120u * 120u) << f.name;
    EXPECT_EQ(picture.count(Rgb{240, 200, 40}), 64u * 64u) << f.name;
    if (first_dump.empty()) {
      first_dump = text;
      first_shot = picture;
    } else {
      EXPECT_EQ(text, first_dump) << f.name;
      EXPECT_TRUE(picture.pixels == first_shot.pixels) << f.name;
    }
  }
}

// Scene 6, after the first pass of the cards: at frame 140 the sky is half
// cross-faded into its sepia copy with the red card pasted on (no card
// colour is whole yet); at frame 150 that picture is still box-blurred, so
// only the card's middle keeps its exact colour.
TEST_F(Demo, TransitionsCrossFadeAndBlurIn) {
  const Rgb sky_top{40, 50, 220}, sepia_top{84, 66, 22}, red{220, 60, 50};
  const Picture fading = screenshot(140);
  ASSERT_EQ(fading.width, 640);
  const Rgb top = fading.at(0, 0);
  EXPECT_TRUE(top.r > sky_top.r && top.r < sepia_top.r) << int(top.r);
  EXPECT_TRUE(top.g > sky_top.g && top.g < sepia_top.g) << int(top.g);
  EXPECT_TRUE(top.b < sky_top.b && top.b > sepia_top.b) << int(top.b);
  EXPECT_EQ(fading.count(red), 0u);

  const Picture blurred = screenshot(150);
  ASSERT_EQ(blurred.width, 640);
  EXPECT_EQ(blurred.at(160, 240), red);  // the card's centre, far from its edges
  const std::size_t whole = blurred.count(red);
  EXPECT_GT(whole, 0u);
  EXPECT_LT(whole, 120u * 120u / 2);
}

// Scene 6 goes on: at frame 190 the day sky has wiped back over dusk
// through the rule mask up to x = 280 (seven bands of 40 pixels), with a
// hard edge; at frame 210 the red card, turned 165 degrees, lies over the
// sky within its 120 x 120 place, its corners cut off and see-through.
TEST_F(Demo, TransitionsRuleWipeAndRotation) {
  const Rgb sky_top{40, 50, 220}, sepia_top{84, 66, 22}, red{220, 60, 50};
  const Picture wiping = screenshot(190);
  ASSERT_EQ(wiping.width, 640);
  for (int x : {0, 140, 279}) EXPECT_EQ(wiping.at(x, 0), sky_top) << x;
  for (int x : {280, 400, 639}) EXPECT_EQ(wiping.at(x, 0), sepia_top) << x;
  for (int y : {100, 300, 479}) {
    EXPECT_EQ(wiping.at(279, y), wiping.at(0, y)) << y;
    EXPECT_EQ(wiping.at(280, y), wiping.at(639, y)) << y;
    EXPECT_NE(wiping.at(279, y), wiping.at(280, y)) << y;
  }

  const Picture turning = screenshot(210);
  ASSERT_EQ(turning.width, 640);
  EXPECT_EQ(turning.at(320, 240), red);
  for (int x : {260, 379})
    for (int y : {180, 299}) {
      EXPECT_NE(turning.at(x, y), red) << x << "," << y;
      EXPECT_EQ(turning.at(x, y), turning.at(200, y)) << "the sky shows through the corner " << x << "," << y;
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

// Scene 5: the dialogue window's text. Its light pixels (white to pale
// yellow; nothing else on screen is that light) lie inside the box and the
// name plate, and there are plenty of them.
TEST_F(Demo, DialogueTextAppearsInsideTheBoxAndNowhereElse) {
  ProgramResult r = run(80, " --screenshot " + quoted("dialogue.png"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  if (r.output.find("no fonts could be found") != std::string::npos) GTEST_SKIP() << r.output;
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
  EXPECT_GT(inside_plate, 150u);
  EXPECT_EQ(outside, 0u);
}

// Scene 5 with a player: a click and then Enter each move the dialogue on
// a line, and Escape asks "Quit the demo?", which the headless box answers
// with its default, No, so the demo runs on. The box then holds other text
// than in a run without input.
TEST_F(Demo, ClicksAndKeysMoveTheDialogueOnAndEscapeAsksBeforeQuitting) {
  std::ofstream(file("input.txt")) << "30 mouse_down 1 100 400\n31 mouse_up 1 100 400\n"
                                     "40 key_down return\n41 key_up return\n"
                                     "50 key_down escape\n51 key_up escape\n";
  const ProgramResult quiet = run(80, capture_to("quiet"));
  const ProgramResult played = run(80, " --input-script " + quoted("input.txt") + capture_to("played"));
  EXPECT_EQ(quiet.exit_code, 0) << quiet.output;
  EXPECT_EQ(played.exit_code, 0) << played.output;
  const std::string still = variables("quiet"), moved = variables("played");
  // The talk task's variables: the line shown, the questions asked, the last answer.
  EXPECT_EQ(values_of(still, 1021), "0");
  EXPECT_EQ(values_of(still, 1023), "0");
  EXPECT_EQ(values_of(moved, 1021), "2");
  EXPECT_EQ(values_of(moved, 1023), "1");
  EXPECT_EQ(values_of(moved, 1024), "2");  // No
  EXPECT_EQ(quiet.output.find("Quit the demo?"), std::string::npos);
  EXPECT_NE(played.output.find("Quit the demo?"), std::string::npos) << played.output;
  // The rest of the demo is the same in both runs.
  EXPECT_EQ(values_of(moved, 1009), "70");
  EXPECT_EQ(values_of(moved, 1016), "1");
  if (played.output.find("no fonts could be found") != std::string::npos) return;
  const Picture a = shot("quiet"), b = shot("played");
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
// barcode) plays in its screen at (560, 12) on the fake clock: later frames
// of the run show later movie frames, and once the movie's task took the
// screen away the sky is back there.
TEST_F(Demo, TheOpeningMoviePlaysInItsScreenAndGoes) {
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

// The interleaved 16-bit samples of a WAV file's data chunk.
std::vector<std::int16_t> wav_samples(const std::string& file) {
  std::vector<std::int16_t> out;
  std::size_t at = 12;
  while (at + 8 <= file.size()) {
    std::uint32_t size;
    std::memcpy(&size, file.data() + at + 4, 4);
    if (file.compare(at, 4, "data") == 0) {
      out.resize(std::min<std::size_t>(size, file.size() - at - 8) / 2);
      std::memcpy(out.data(), file.data() + at + 8, out.size() * 2);
      return out;
    }
    at += 8 + size + (size & 1);
  }
  return out;
}

// Root mean square over [from, to) seconds of one channel (2: left minus right).
double rms(const std::vector<std::int16_t>& s, double from, double to, int channel) {
  const std::size_t frames = s.size() / 2;
  const auto a = std::min(frames, static_cast<std::size_t>(from * 44100)),
             b = std::min(frames, static_cast<std::size_t>(to * 44100));
  double sum = 0;
  for (std::size_t i = a; i < b; ++i) {
    const double v = channel == 2 ? s[2 * i] - s[2 * i + 1] : s[2 * i + static_cast<std::size_t>(channel)];
    sum += v * v;
  }
  return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
}

TEST_F(Demo, MusicFadesInToItsLevelAndTheChimeLoops) {
  ProgramResult r = run(400, " --audio-out " + quoted("sound.wav"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::vector<std::int16_t> s = wav_samples(read_text(file("sound.wav")));
  ASSERT_GE(s.size() / 2, 44100u * 7 / 2) << "the recording is shorter than the run";
  // The music (sine notes of amplitude 8000, the same on both sides) fades
  // in over 2 s to volume 200; the chime is panned hard left, so the right
  // side is the music alone.
  const double level = 8000 / std::sqrt(2.0) * std::pow(10.0, sound::volume_mb(200) / 2000.0);
  EXPECT_NEAR(rms(s, 2.5, 3.5, 1), level, level * 0.03);
  EXPECT_LT(rms(s, 0.25, 0.5, 1), level * 0.2);
  EXPECT_GT(rms(s, 1.25, 1.5, 1), rms(s, 0.5, 0.75, 1) * 2);
  // The chime: one second long (0.3 s of sound), looping.
  for (double second : {0.0, 1.0, 2.0, 3.0}) {
    EXPECT_GT(rms(s, second, second + 0.5, 2), 300) << second;
    EXPECT_LT(rms(s, second + 0.6, second + 0.9, 2), 30) << second;
  }
}

}  // namespace
}  // namespace kivra::e2e
