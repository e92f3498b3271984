// Arbitrary bytes as a window movie, opened from memory through the same
// checks as a file (allowed formats and codecs only, nothing else opened,
// sizes checked), then the first packets decoded. No crash, no overrun; an
// opened movie has an allowed video stream of an accepted size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "movie/ffmpeg_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra::movie;
  av_log_set_level(AV_LOG_QUIET);
  std::string error;
  auto in = FfmpegInput::open_memory(std::span<const std::uint8_t>(data, size), error);
  if (!in) {
    if (error.empty()) std::abort();
    return 0;
  }
  AVCodecContext* video = in->video();
  if (!video || !movie_format_allowed(in->format()->iformat->name) || !movie_video_codec_allowed(video->codec_id) ||
      !movie_frame_size_ok(video->width, video->height))
    std::abort();
  if (in->audio() && !movie_audio_codec_allowed(in->audio()->codec_id)) std::abort();
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  for (int n = 0; n < 64 && av_read_frame(in->format(), packet) >= 0; ++n) {
    AVCodecContext* c = packet->stream_index == in->video_stream()   ? video
                        : packet->stream_index == in->audio_stream() ? in->audio()
                                                                     : nullptr;
    if (c && avcodec_send_packet(c, packet) >= 0)
      while (avcodec_receive_frame(c, frame) >= 0) av_frame_unref(frame);
    av_packet_unref(packet);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  return 0;
}
