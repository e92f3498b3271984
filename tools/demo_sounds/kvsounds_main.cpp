// kvsounds OUT_DIR: the demo game's sounds, made from code as its pictures
// are. music.ogg is an eight-note tune of sine notes at one amplitude
// (stereo, 44.1 kHz, 4 s, looping cleanly: every note ends on a whole
// cycle), so its level can be checked in a recording of a run; chime.wav is
// a short falling chime in IMA ADPCM (mono, 22.05 kHz) with a rest after it.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "tools/audio_fixtures/audio_fixtures.h"

namespace {

constexpr int music_rate = 44100, effect_rate = 22050;
constexpr double music_amplitude = 8000;  // the e2e test's expected level follows it

std::vector<std::int16_t> tune() {
  // C major up and back: each note 0.5 s, its frequency rounded to whole
  // cycles per note, so notes join without clicks.
  const double notes[] = {262, 294, 330, 349, 392, 349, 330, 294};
  std::vector<std::int16_t> out;
  const int frames = music_rate / 2;
  for (double hz : notes) {
    const double cycles = std::round(hz / 2);
    for (int i = 0; i < frames; ++i) {
      const auto v = static_cast<std::int16_t>(
          std::lrint(music_amplitude * std::sin(2 * std::numbers::pi * cycles * i / frames)));
      out.push_back(v);
      out.push_back(v);
    }
  }
  return out;
}

std::vector<std::int16_t> chime() {
  std::vector<std::int16_t> out(effect_rate, 0);  // one second: 0.3 s of chime, then a rest
  for (int i = 0; i < effect_rate * 3 / 10; ++i) {
    const double t = static_cast<double>(i) / effect_rate;
    const double hz = 1320 - 600 * t;
    out[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lrint(9000 * std::exp(-t * 9) * std::sin(2 * std::numbers::pi * hz * t)));
  }
  return out;
}

bool write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) std::fprintf(stderr, "kvsounds: cannot write %s\n", file.string().c_str());
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvsounds OUT_DIR\n");
    return 2;
  }
  namespace fx = kivra::audio_fixtures;
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  const bool ok = write(out / "music.ogg", fx::ogg_vorbis(tune(), 2, music_rate)) &&
                  write(out / "chime.wav", fx::ima_wav(chime(), 1, effect_rate, 512));
  return ok ? 0 : 1;
}
