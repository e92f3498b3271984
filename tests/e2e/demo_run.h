#pragma once
// The demo game (games/demo) for the tests that play it: built once per
// test program the way `make demo` builds it (scripts/run-demo --prepare:
// loose/, game/, bundle/), copied afresh for each test because runs write
// save files and the player's settings, and run headless on the fake clock
// with the lock folder kept inside the test's folder. Also the readers the
// checks share: variables out of a --dump-variables file, samples out of an
// --audio-out recording, and the recorded input of tests/e2e/demo_play.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/pictures.h"
#include "tests/e2e/program_run.h"
#include "tests/engine/temp_folder.h"

namespace kivra::e2e::demo {

inline std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value list of one variable in a --dump-variables file ("2", "\"Aki\"").
inline std::string values_of(const std::string& dump, int number) {
  const std::string key = "{\"number\":" + std::to_string(number) + ",";
  const auto at = dump.find(key);
  if (at == std::string::npos) return {};
  const auto from = dump.find("\"values\":[", at);
  const auto to = dump.find("]}", from);
  return from == std::string::npos || to == std::string::npos ? std::string() : dump.substr(from + 10, to - from - 10);
}

// The demo's variables with fixed numbers (games/demo/src/00_main.kvs).
namespace var {
constexpr int scene = 2000, player = 2001, path = 2002, said = 2003, resume_at = 2004, music_level = 2005,
              endings_seen = 2006, saves_made = 2007, loads_made = 2008, quit_asked = 2009, quit_answer = 2010,
              credits = 2011, credit_rows = 2012, title_choice = 2013, settings_changed = 2014, thumb_width = 2015;
}

// The interleaved 16-bit samples of a WAV file's data chunk.
inline std::vector<std::int16_t> wav_samples(const std::string& file) {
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

// Root mean square over [from, to) seconds of one channel of a 44.1 kHz
// stereo recording (0 left, 1 right, 2 left minus right).
inline double rms(const std::vector<std::int16_t>& s, double from, double to, int channel) {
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

// The demo runs at 60 frames a second: the time at which frame n starts.
inline double seconds_at(int frame) { return frame / 60.0; }

// A recorded player's input in tests/e2e/demo_play.
inline std::string play_script(const char* name) {
  return shell_quote(std::string(KIVRA_SOURCE_DIR) + "/tests/e2e/demo_play/" + name);
}

class DemoTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    prepared_ = std::make_unique<engine::test::TempFolder>();
    const ProgramResult r = run_shell("KIVRA_BUILD=" + shell_quote(KIVRA_BINARY_DIR) + " " +
                                      source_file("scripts/run-demo") + " --prepare " +
                                      shell_quote(prepared_->path().string()));
    prepare_output_ = r.exit_code == 0 ? std::string() : "run-demo --prepare failed:\n" + r.output;
  }
  static void TearDownTestSuite() { prepared_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(prepare_output_.empty()) << prepare_output_;
    for (const char* form : {"loose", "game", "bundle"}) copy_form(form, form);
  }

  // A fresh copy of a prepared form (loose, game, bundle) as `name`.
  void copy_form(const std::string& form, const std::string& name) const {
    std::filesystem::copy(prepared_->path() / form, file(name), std::filesystem::copy_options::recursive);
  }
  // A copy of one of this test's folders as it is now.
  void copy_folder(const std::string& from, const std::string& to) const {
    std::filesystem::copy(file(from), file(to), std::filesystem::copy_options::recursive);
  }

  std::filesystem::path file(const std::string& name) const { return work_.path() / name; }
  std::string quoted(const std::string& name) const { return shell_quote(file(name).string()); }
  std::string quoted_folder() const { return shell_quote(work_.path().string()); }

  // `program` (a shell command's start) for at most `frames` frames; `extra`
  // is appended to the options, `folder` is the last argument (may be empty).
  ProgramResult launch(const std::string& program, int frames, const std::string& extra,
                       const std::string& folder) const {
    return run_shell(program + " --headless --fake-clock --frames " + std::to_string(frames) +
                     " --set lock_folder=" + quoted_folder() + extra + " " + folder);
  }
  // The engine on one of this test's game folders.
  ProgramResult run(int frames, const std::string& extra, const std::string& folder = "game") const {
    return launch(built("kivra"), frames, extra, quoted(folder));
  }
  // Options that replay a recorded input of tests/e2e/demo_play.
  static std::string playing(const char* script) { return " --input-script " + play_script(script); }
  // Options that write the screen and the variables at the end to <name>.png and <name>.json.
  std::string capture_to(const std::string& name) const {
    return " --screenshot " + quoted(name + ".png") + " --dump-variables=" + quoted(name + ".json");
  }
  std::string variables(const std::string& name) const { return read_text(file(name + ".json")); }
  Picture shot(const std::string& name) const { return read_png(file(name + ".png")); }
  // The screen at frame `frames` of a run of a fresh copy of the game with
  // the options `extra` (a recorded input, say), or of a copy of `folder`.
  Picture screenshot(int frames, const std::string& extra = {}, const std::string& folder = {}) const {
    const std::string name = "frame_" + std::to_string(frames) + "_" + std::to_string(++shots_);
    if (folder.empty())
      copy_form("game", name);
    else
      copy_folder(folder, name);
    const ProgramResult r = run(frames, extra + " --screenshot " + quoted(name + ".png"), name);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return shot(name);
  }
  // Whether text could be drawn (the engine says so once when no font was found).
  static bool fonts_missing(const ProgramResult& r) {
    return r.output.find("no fonts could be found") != std::string::npos;
  }

private:
  static inline std::unique_ptr<engine::test::TempFolder> prepared_;
  static inline std::string prepare_output_;
  engine::test::TempFolder work_;
  mutable int shots_ = 0;
};

}  // namespace kivra::e2e::demo
