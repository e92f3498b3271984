#pragma once
// Opening a window movie with FFmpeg, restricted to what a game ships: a
// local file (or bytes in memory) in one of a few container formats whose
// streams use a few codecs. Playlists, URLs and every protocol but plain
// files are refused: the demuxer may open nothing beyond the one file, and
// the demuxer's name and the codec ids are checked against the lists after
// the probe. Frame sizes are checked before anything is allocated for them.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct AVFormatContext;
struct AVCodecContext;

namespace kivra::movie {

// The largest picture accepted (either side) and its pixel budget.
inline constexpr int max_window_movie_side = 4096;
inline constexpr std::int64_t max_window_movie_pixels = std::int64_t{4096} * 2304;

bool movie_format_allowed(const char* demuxer_name);
bool movie_video_codec_allowed(int codec_id);
bool movie_audio_codec_allowed(int codec_id);
bool movie_frame_size_ok(int width, int height);

// An opened movie: the container and the decoders of its first allowed
// video stream (required) and audio stream (optional).
class FfmpegInput {
public:
  ~FfmpegInput();
  FfmpegInput(const FfmpegInput&) = delete;
  FfmpegInput& operator=(const FfmpegInput&) = delete;

  // A local file by its host path; null with `error` set when refused.
  static std::unique_ptr<FfmpegInput> open_file(const std::string& path, std::string& error);
  // Bytes held by the caller for the input's whole life.
  static std::unique_ptr<FfmpegInput> open_memory(std::span<const std::uint8_t> bytes, std::string& error);

  AVFormatContext* format() const { return format_; }
  AVCodecContext* video() const { return video_; }
  AVCodecContext* audio() const { return audio_; }  // null: no sound
  int video_stream() const { return video_stream_; }
  int audio_stream() const { return audio_stream_; }

private:
  FfmpegInput() = default;
  bool finish_open(std::string& error);

  struct MemorySource;
  std::unique_ptr<MemorySource> memory_;
  std::string allowed_url_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  int video_stream_ = -1, audio_stream_ = -1;
};

}  // namespace kivra::movie
