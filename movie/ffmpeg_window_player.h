#pragma once
// The window movie played with FFmpeg. A decoder thread reads the file,
// converts each picture to BGRA at the movie's size and each sound block
// to the mixer's rate, and fills a short queue. The engine's frame step
// calls advance(): the movie time is the engine clock since the start, the
// picture is the last decoded frame at or before that time, and the sound
// is written into a mixer voice ahead of the time, its ring position held
// to the same clock (within a frame). On a fake clock the step waits for
// the decoder, so a given time always shows the same frame.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "movie/movie_commands.h"

namespace kivra::sound {
class Mixer;
class Voice;
}  // namespace kivra::sound

namespace kivra::movie {

class FfmpegInput;

struct MovieFrame {
  std::int64_t time_ms = 0;  // from the movie's start
  int width = 0, height = 0;
  std::vector<std::uint8_t> bgra;  // stride width * 4, top row first
};

class FfmpegWindowPlayer final : public WindowMoviePlayer {
public:
  struct Settings {
    std::function<std::uint32_t()> now_ms;  // the engine clock; empty: 0
    bool wait_for_frames = false;           // a fake clock: wait for the decoder
    sound::Mixer* mixer = nullptr;          // null: no sound
    std::function<void(const std::string&)> log;
  };

  explicit FfmpegWindowPlayer(Settings settings);
  ~FfmpegWindowPlayer() override;

  // 0, or -100 when the file is refused or cannot be played (logged).
  int start(const std::string& path, int attenuation) override;
  void stop() override;
  void set_attenuation(int attenuation) override;

  // Moves to the engine time; true once, when the movie has just ended.
  bool advance();
  bool playing() const { return playing_; }
  // The picture to show; null when none is (stopped, or nothing decoded yet).
  const MovieFrame* picture() const { return playing_ && shown_.width > 0 ? &shown_ : nullptr; }
  std::int64_t movie_time_ms() const;
  // Where the sound voice plays in movie time (ms), for drift checks; -1
  // without sound.
  std::int64_t sound_time_ms() const;

private:
  void decode_loop();
  bool decode_packet(bool flush);
  void take_frames(std::int64_t now_ms);
  void feed_sound(std::int64_t now_ms);
  void end_thread();
  bool sound_full() const;   // under lock_: the decoder waits for the sound to play
  bool sound_ahead() const;  // under lock_: enough sound decoded ahead of what was written

  Settings settings_;
  std::unique_ptr<FfmpegInput> input_;
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<MovieFrame> frames_;     // decoded, not yet shown
  std::size_t max_frames_ = 8;
  std::deque<std::int16_t> samples_;  // stereo, at the mixer's rate
  std::int64_t samples_front_ = 0;    // the stereo frame index of samples_.front()
  std::int64_t decoded_end_ms_ = 0;   // where the decoded picture and sound end
  bool finished_ = false;             // decoder done (end of file or error)
  bool quit_ = false;

  bool playing_ = false;
  std::uint32_t start_ms_ = 0;
  MovieFrame shown_;
  int attenuation_ = 0;
  std::shared_ptr<sound::Voice> voice_;
  std::int64_t sound_written_ = 0;    // stereo frames written into the voice
  std::int64_t ring_frames_ = 0;
  int rate_ = 44100;

  // Decoder-thread state.
  struct Conversion;
  std::unique_ptr<Conversion> conversion_;
};

}  // namespace kivra::movie
