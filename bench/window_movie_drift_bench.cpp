// Window movies: how far the picture and the sound drift apart over a
// minute. A 60-second barcode movie with a tone (64x48, 30 fps, made by
// FFmpeg's encoders) plays through the FFmpeg player into a mixer; the fake
// clock moves one frame period per step and the mixer renders that step's
// samples, as a device on the same clock would. Each second the shown
// frame's time is compared with where the sound voice plays. BENCH is the
// worst gap; RATIO is the goal (one frame) over that gap in frames, so
// above 1 the two stay within a frame. The gap is floored at the clock's
// 1 ms resolution.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "movie/ffmpeg_window_player.h"
#include "sound/mixer.h"
#include "tools/movie_fixtures/ffmpeg_fixture.h"

int main() {
  using namespace kivra;
  namespace fs = std::filesystem;
  constexpr int fps = 30;
  constexpr int seconds = 60;
  constexpr int rate = 44100;
  constexpr double frame_ms = 1000.0 / fps;

  const std::vector<std::uint8_t> bytes =
      movie_fixtures::make_ffmpeg_movie({.width = 64, .height = 48, .frames = fps * seconds, .fps = fps});
  const fs::path path = fs::temp_directory_path() / ("kivra-drift-bench-" + std::to_string(::getpid()) + ".mpg");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  std::atomic<std::uint32_t> clock{1000};
  sound::Mixer mixer{rate};
  movie::FfmpegWindowPlayer player{{[&clock] { return clock.load(); }, true, &mixer, nullptr}};
  const std::uint32_t started = clock.load();
  if (player.start(path.string(), 0) != 0) {
    std::fprintf(stderr, "window_movie_drift_bench: the player refused the fixture\n");
    fs::remove(path);
    return 1;
  }

  // Step k ends at k frame periods; the clock holds whole milliseconds and
  // the mixer whole samples, both rounded down from the exact time.
  std::vector<std::int16_t> out;
  std::int64_t worst_ms = 0;
  int measured = 0;
  for (int k = 1; k <= fps * seconds; ++k) {
    const std::int64_t samples = std::int64_t{k} * rate / fps - std::int64_t{k - 1} * rate / fps;
    out.assign(static_cast<std::size_t>(samples) * 2, 0);
    mixer.mix(out.data(), static_cast<std::size_t>(samples));
    clock = started + static_cast<std::uint32_t>(std::int64_t{k} * 1000 / fps);
    player.advance();
    if (k % fps != 0 || k == fps * seconds) continue;  // the last step may be past the end
    const movie::MovieFrame* shown = player.picture();
    const std::int64_t sound_ms = player.sound_time_ms();
    if (!shown || sound_ms < 0) {
      std::fprintf(stderr, "window_movie_drift_bench: no %s at %d s\n", shown ? "sound" : "picture", k / fps);
      fs::remove(path);
      return 1;
    }
    worst_ms = std::max(worst_ms, std::abs(shown->time_ms - sound_ms));
    ++measured;
  }
  player.stop();
  fs::remove(path);

  const double drift_frames = std::max<double>(static_cast<double>(worst_ms), 1.0) / frame_ms;
  std::printf("BENCH window_movie_av_drift_max_ms %lld ms\n", static_cast<long long>(worst_ms));
  std::printf("RATIO window_movie_drift_frames_vs_goal %.3f\n", 1.0 / drift_frames);
  std::fprintf(stderr, "window_movie_drift_bench: %d checks over %d s, goal %.1f ms\n", measured, seconds,
               frame_ms);
  return 0;
}
