// Window movies through FFmpeg: movies made by FFmpeg's encoders show the
// right barcoded frame at each time of a fake clock and end by themselves;
// stopping hides the picture; sound reaches the mixer at the volume given
// (none for a negative one) and stays with the clock; inputs that are not
// a plain local movie are refused; the overlay lands in the mapped
// rectangle, clipped.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "movie/ffmpeg_input.h"
#include "movie/ffmpeg_window_player.h"
#include "movie/movie_laws.h"
#include "movie/movie_overlay.h"
#include "sound/mixer.h"
#include "tools/movie_fixtures/ffmpeg_fixture.h"
#include "tools/movie_fixtures/theora_fixture.h"

namespace kivra::movie {
namespace {

namespace fx = movie_fixtures;
namespace fs = std::filesystem;

struct TempFolder {
  fs::path path = fs::temp_directory_path() / ("kivra-window-movie-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  TempFolder() { fs::create_directories(path); }
  ~TempFolder() { fs::remove_all(path); }
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(path / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
    return (path / name).string();
  }
};

const std::vector<std::uint8_t>& mpeg1_movie() {
  static const std::vector<std::uint8_t> bytes = fx::make_ffmpeg_movie({});
  return bytes;
}

struct PlayerRig {
  std::atomic<std::uint32_t> clock{1000};
  sound::Mixer mixer{44100};
  FfmpegWindowPlayer player{{[this] { return clock.load(); }, true, &mixer, nullptr}};
  std::uint32_t started = 0;

  int start(const std::string& path, int attenuation = 0) {
    started = clock.load();
    return player.start(path, attenuation);
  }
  // Advances the clock to `ms` after the start in steps of 16 ms, the mixer
  // rendering as a device on the same clock would.
  bool run_to(std::uint32_t ms, std::vector<std::int16_t>* sound_out = nullptr) {
    bool ended = false;
    while (clock.load() - started < ms) {
      const std::uint32_t step = std::min<std::uint32_t>(16, ms - (clock.load() - started));
      std::vector<std::int16_t> out(static_cast<std::size_t>(step) * 441 / 10 * 2, 0);
      mixer.mix(out.data(), out.size() / 2);
      if (sound_out) sound_out->insert(sound_out->end(), out.begin(), out.end());
      clock += step;
      ended = player.advance() || ended;
    }
    return ended;
  }
  int shown_frame() const {
    const MovieFrame* f = player.picture();
    return f ? fx::read_barcode(f->bgra.data(), static_cast<std::size_t>(f->width) * 4, f->width, f->height) : -2;
  }
};

TEST(WindowMovieFixture, DecodesToItsBarcodesFromMemory) {
  std::string error;
  auto in = FfmpegInput::open_memory(mpeg1_movie(), error);
  ASSERT_TRUE(in) << error;
  EXPECT_NE(in->audio(), nullptr);
  EXPECT_EQ(in->video()->width, 64);
  EXPECT_EQ(in->video()->height, 48);
}

TEST(WindowMoviePlayer, ShowsTheFrameOfEachTimeOnAFakeClockAndEnds) {
  TempFolder dir;
  PlayerRig rig;
  ASSERT_EQ(rig.start(dir.write("op.mpg", mpeg1_movie())), 0);
  ASSERT_FALSE(rig.player.advance());
  EXPECT_EQ(rig.shown_frame(), 0);
  // Frame f starts at f * 1000 / 30 ms.
  const std::pair<std::uint32_t, int> table[] = {{33, 0}, {34, 1}, {100, 3}, {500, 15}, {966, 28}, {999, 29}};
  for (const auto& [ms, frame] : table) {
    EXPECT_FALSE(rig.run_to(ms)) << ms;
    EXPECT_EQ(rig.shown_frame(), frame) << "at " << ms << " ms";
  }
  EXPECT_TRUE(rig.run_to(1500));
  EXPECT_FALSE(rig.player.playing());
  EXPECT_EQ(rig.player.picture(), nullptr);
  EXPECT_FALSE(rig.player.advance());  // ended once
}

TEST(WindowMoviePlayer, TheSameTimeShowsTheSameFrameOnEveryRun) {
  TempFolder dir;
  const std::string path = dir.write("op.mpg", fx::make_ffmpeg_movie({.frames = 60, .sound = false}));
  for (int run = 0; run < 3; ++run) {
    PlayerRig rig;
    ASSERT_EQ(rig.start(path), 0);
    rig.clock += 1250;  // one long frame: the step waits for the decoder
    rig.player.advance();
    EXPECT_EQ(rig.shown_frame(), 37);
  }
}

TEST(WindowMoviePlayer, StopHidesThePictureAndSilencesTheSound) {
  TempFolder dir;
  PlayerRig rig;
  ASSERT_EQ(rig.start(dir.write("op.mpg", mpeg1_movie())), 0);
  rig.run_to(300);
  ASSERT_NE(rig.player.picture(), nullptr);
  EXPECT_EQ(rig.mixer.voice_count(), 1u);
  rig.player.stop();
  EXPECT_FALSE(rig.player.playing());
  EXPECT_EQ(rig.player.picture(), nullptr);
  EXPECT_EQ(rig.mixer.voice_count(), 0u);
  EXPECT_FALSE(rig.player.advance());
}

int peak(const std::vector<std::int16_t>& s, std::size_t from) {
  int p = 0;
  for (std::size_t i = from; i < s.size(); ++i) p = std::max(p, std::abs(int{s[i]}));
  return p;
}

TEST(WindowMoviePlayer, TheSoundPlaysAtTheVolumeGivenAndANegativeOneIsSilent) {
  TempFolder dir;
  const std::string path = dir.write("op.mpg", mpeg1_movie());
  // The tone's peak is 8000 (a little more after MP2); -1204 (volume 128)
  // is a gain of 10^(-1204/2000), a quarter.
  const std::pair<std::int64_t, std::pair<int, int>> table[] = {
      {256, {7000, 8800}}, {128, {1750, 2200}}, {0, {0, 0}}, {-5, {0, 0}}};
  for (const auto& [volume, range] : table) {
    PlayerRig rig;
    ASSERT_EQ(rig.start(path, volume_attenuation(volume)), 0);
    std::vector<std::int16_t> sound;
    rig.run_to(800, &sound);
    const int p = peak(sound, sound.size() / 2);  // past the decoder's start
    EXPECT_GE(p, range.first) << "volume " << volume;
    EXPECT_LE(p, range.second) << "volume " << volume;
  }
}

TEST(WindowMoviePlayer, TheSoundStaysWithinAFrameOfTheClock) {
  TempFolder dir;
  PlayerRig rig;
  ASSERT_EQ(rig.start(dir.write("op.mpg", fx::make_ffmpeg_movie({.frames = 90}))), 0);
  std::int64_t worst = 0;
  for (std::uint32_t t = 16; t < 2900; t += 16) {
    rig.run_to(t);
    worst = std::max(worst, std::abs(rig.player.sound_time_ms() - rig.player.movie_time_ms()));
  }
  EXPECT_LE(worst, 33);
}

TEST(WindowMovieInput, RefusesWhatIsNotAPlainLocalMovie) {
  TempFolder dir;
  const std::string good = dir.write("good.mpg", mpeg1_movie());
  auto text = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  const std::pair<std::string, std::string> table[] = {
      {"a URL", "http://127.0.0.1:9/movie.mpg"},
      {"a protocol name", "file:" + good},
      {"a missing file", (dir.path / "missing.mpg").string()},
      {"a playlist", dir.write("list.m3u8", text("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + good +
                                                "\n#EXT-X-ENDLIST\n"))},
      {"a concat list", dir.write("list.ffconcat", text("ffconcat version 1.0\nfile '" + good + "'\n"))},
      {"a container not allowed", dir.write("movie.nut", fx::make_ffmpeg_movie({.muxer = "nut"}))},
      {"a codec not allowed", dir.write("movie.avi", fx::make_ffmpeg_movie({.sound = false, .muxer = "avi",
                                                                             .video_encoder = "mjpeg"}))},
      {"garbage", dir.write("junk.mpg", std::vector<std::uint8_t>(4000, 0x5a))},
      {"a Theora movie's first page only",
       dir.write("cut.ogv", [] {
         std::vector<std::uint8_t> b = fx::make_theora_movie({});
         b.resize(60);
         return b;
       }())},
  };
  for (const auto& [what, path] : table) {
    std::string error;
    EXPECT_FALSE(FfmpegInput::open_file(path, error)) << what;
    EXPECT_FALSE(error.empty()) << what;
    PlayerRig rig;
    EXPECT_EQ(rig.start(path), -100) << what;
    EXPECT_FALSE(rig.player.playing()) << what;
  }
  std::string error;
  EXPECT_TRUE(FfmpegInput::open_file(good, error)) << error;
  EXPECT_TRUE(FfmpegInput::open_file(dir.write("ok.ogv", fx::make_theora_movie({})), error)) << error;
}

TEST(WindowMovieInput, ChecksFormatsCodecsAndSizes) {
  EXPECT_TRUE(movie_format_allowed("mpeg"));
  EXPECT_TRUE(movie_format_allowed("mov,mp4,m4a,3gp,3g2,mj2"));
  EXPECT_TRUE(movie_format_allowed("matroska,webm"));
  for (const char* refused : {"hls", "concat", "image2", "tee", "m4a", "", "mpeg4"})
    EXPECT_FALSE(movie_format_allowed(refused)) << refused;
  EXPECT_FALSE(movie_format_allowed(nullptr));
  const std::pair<std::pair<int, int>, bool> sizes[] = {
      {{64, 48}, true}, {{4096, 2304}, true}, {{0, 48}, false}, {{64, -1}, false},
      {{4097, 16}, false}, {{4096, 4096}, false}};
  for (const auto& [size, ok] : sizes)
    EXPECT_EQ(movie_frame_size_ok(size.first, size.second), ok) << size.first << "x" << size.second;
}

// A 2x2 frame of four colours stretched into rectangles of an 8x6 picture.
TEST(WindowMovieOverlay, StretchesIntoTheRectangleClippedToThePicture) {
  const std::uint8_t frame[16] = {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255};
  struct Case {
    MovieRect rect;
    std::size_t written;
    const char* rows;  // one digit per pixel, 0 untouched
  };
  const Case table[] = {
      {{2, 1, 4, 4}, 16, "00000000" "00112200" "00112200" "00334400" "00334400" "00000000"},
      {{-2, -2, 4, 4}, 4, "44000000" "44000000" "00000000" "00000000" "00000000" "00000000"},
      {{6, 4, 4, 4}, 4, "00000000" "00000000" "00000000" "00000000" "00000011" "00000011"},
      {{0, 0, 8, 6}, 48, "11112222" "11112222" "11112222" "33334444" "33334444" "33334444"},
      {{9, 0, 4, 4}, 0, "00000000" "00000000" "00000000" "00000000" "00000000" "00000000"},
      {{1, 1, 0, 3}, 0, "00000000" "00000000" "00000000" "00000000" "00000000" "00000000"},
  };
  for (const Case& c : table) {
    std::vector<std::uint8_t> picture(8 * 6 * 4, 0);
    EXPECT_EQ(draw_overlay({picture.data(), 8, 6, 32}, frame, 2, 2, c.rect), c.written);
    std::string rows;
    for (int i = 0; i < 48; ++i) rows += static_cast<char>('0' + picture[static_cast<std::size_t>(i) * 4]);
    EXPECT_EQ(rows, c.rows) << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height;
  }
}

TEST(WindowMovieOverlay, TheMovieRectangleFollowsTheLetterbox) {
  // 640x480 game in a 1280x800 client: drawn 1066x800 at x 107.
  const DrawingArea area{107, 0, 1066, 800};
  EXPECT_EQ(map_to_client({0, 0, 640, 480}, 640, 480, area), (MovieRect{107, 0, 1066, 800}));
  EXPECT_EQ(map_to_client({320, 240, 320, 240}, 640, 480, area), (MovieRect{640, 400, 533, 400}));
}

}  // namespace
}  // namespace kivra::movie
