#include "tools/movie_fixtures/ffmpeg_fixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include <cmath>
#include <stdexcept>

#include "tools/movie_fixtures/theora_fixture.h"

namespace kivra::movie_fixtures {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("movie fixture: ") + what);
}

int write_out(void* opaque, std::uint8_t* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(opaque);
  out->insert(out->end(), data, data + size);
  return size;
}

// The barcode picture of the Theora fixtures: one stripe per bit (white
// for 1) above a mid-grey band.
std::uint8_t luma_at(const FfmpegMovie& m, int frame, int x, int y) {
  if (y >= m.height * 3 / 4) return 128;
  const int bit = x * barcode_bits / m.width;
  return (frame >> (barcode_bits - 1 - bit) & 1) ? 220 : 30;
}

struct Encoder {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  ~Encoder() { avcodec_free_context(&codec); }
};

void drain(AVFormatContext* oc, Encoder& e, AVFrame* frame, AVPacket* packet) {
  check(avcodec_send_frame(e.codec, frame) >= 0, "the encoder refused a frame");
  while (avcodec_receive_packet(e.codec, packet) >= 0) {
    av_packet_rescale_ts(packet, e.codec->time_base, e.stream->time_base);
    packet->stream_index = e.stream->index;
    check(av_interleaved_write_frame(oc, packet) >= 0, "the muxer refused a packet");
  }
}

}  // namespace

std::vector<std::uint8_t> make_ffmpeg_movie(const FfmpegMovie& m) {
  std::vector<std::uint8_t> out;
  AVFormatContext* oc = nullptr;
  check(avformat_alloc_output_context2(&oc, nullptr, m.muxer.c_str(), nullptr) >= 0 && oc, "no such muxer");
  struct Cleanup {
    AVFormatContext* oc;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Cleanup() {
      if (oc->pb) {
        av_freep(&oc->pb->buffer);
        avio_context_free(&oc->pb);
      }
      avformat_free_context(oc);
      av_frame_free(&frame);
      av_packet_free(&packet);
    }
  } cleanup{oc};
  constexpr int io_size = 4096;
  auto* io_buffer = static_cast<std::uint8_t*>(av_malloc(io_size));
  oc->pb = avio_alloc_context(io_buffer, io_size, 1, &out, nullptr, write_out, nullptr);
  check(oc->pb != nullptr, "out of memory");

  Encoder video;
  const AVCodec* vc = avcodec_find_encoder_by_name(m.video_encoder.c_str());
  check(vc, "no such video encoder");
  video.codec = avcodec_alloc_context3(vc);
  video.codec->width = m.width;
  video.codec->height = m.height;
  video.codec->time_base = AVRational{1, m.fps};
  video.codec->framerate = AVRational{m.fps, 1};
  video.codec->pix_fmt = vc->id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  video.codec->gop_size = 10;
  video.codec->max_b_frames = 0;
  video.codec->flags |= AV_CODEC_FLAG_QSCALE;
  video.codec->global_quality = FF_QP2LAMBDA * 5;
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) video.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(video.codec, vc, nullptr) >= 0, "the video encoder refused its settings");
  video.stream = avformat_new_stream(oc, nullptr);
  check(video.stream && avcodec_parameters_from_context(video.stream->codecpar, video.codec) >= 0, "no stream");
  video.stream->time_base = video.codec->time_base;

  Encoder audio;
  if (m.sound) {
    const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_MP2);
    check(ac, "no MP2 encoder");
    audio.codec = avcodec_alloc_context3(ac);
    audio.codec->sample_rate = 44100;
    audio.codec->sample_fmt = AV_SAMPLE_FMT_S16;
    audio.codec->bit_rate = 128000;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&audio.codec->ch_layout, &stereo);
    audio.codec->time_base = AVRational{1, 44100};
    check(avcodec_open2(audio.codec, ac, nullptr) >= 0, "the MP2 encoder refused its settings");
    audio.stream = avformat_new_stream(oc, nullptr);
    check(audio.stream && avcodec_parameters_from_context(audio.stream->codecpar, audio.codec) >= 0, "no stream");
    audio.stream->time_base = audio.codec->time_base;
  }
  check(avformat_write_header(oc, nullptr) >= 0, "the muxer refused the header");

  AVFrame* frame = cleanup.frame = av_frame_alloc();
  AVPacket* packet = cleanup.packet = av_packet_alloc();
  check(frame && packet, "out of memory");
  AVFrame* sound = nullptr;
  struct FreeSound {
    AVFrame** f;
    ~FreeSound() { av_frame_free(f); }
  } free_sound{&sound};
  std::int64_t sound_pts = 0;
  const std::int64_t sound_end = std::int64_t{m.frames} * 44100 / m.fps;
  auto write_sound_until = [&](std::int64_t until) {
    if (!m.sound) return;
    while (sound_pts < until && sound_pts < sound_end) {
      if (!sound) {
        sound = av_frame_alloc();
        check(sound, "out of memory");
      }
      av_frame_unref(sound);
      sound->nb_samples = audio.codec->frame_size;
      sound->format = AV_SAMPLE_FMT_S16;
      sound->sample_rate = 44100;
      av_channel_layout_copy(&sound->ch_layout, &audio.codec->ch_layout);
      check(av_frame_get_buffer(sound, 0) >= 0, "out of memory");
      auto* s = reinterpret_cast<std::int16_t*>(sound->data[0]);
      for (int i = 0; i < sound->nb_samples; ++i) {
        const double t = double(sound_pts + i) / 44100.0;
        const auto v = static_cast<std::int16_t>(std::lround(m.tone_level * std::sin(2 * M_PI * m.tone_hz * t)));
        s[2 * i] = s[2 * i + 1] = v;
      }
      sound->pts = sound_pts;
      sound_pts += sound->nb_samples;
      drain(oc, audio, sound, packet);
    }
  };

  for (int f = 0; f < m.frames; ++f) {
    av_frame_unref(frame);
    frame->format = video.codec->pix_fmt;
    frame->width = m.width;
    frame->height = m.height;
    check(av_frame_get_buffer(frame, 0) >= 0, "out of memory");
    for (int y = 0; y < m.height; ++y)
      for (int x = 0; x < m.width; ++x) frame->data[0][y * frame->linesize[0] + x] = luma_at(m, f, x, y);
    for (int p = 1; p <= 2; ++p)
      for (int y = 0; y < (m.height + 1) / 2; ++y)
        for (int x = 0; x < (m.width + 1) / 2; ++x) frame->data[p][y * frame->linesize[p] + x] = 128;
    frame->pts = f;
    frame->quality = video.codec->global_quality;
    write_sound_until(std::int64_t{f + 1} * 44100 / m.fps);
    drain(oc, video, frame, packet);
  }
  write_sound_until(sound_end);
  drain(oc, video, nullptr, packet);
  if (m.sound) drain(oc, audio, nullptr, packet);
  check(av_write_trailer(oc) >= 0, "the muxer refused the trailer");
  avio_flush(oc->pb);
  return out;
}

}  // namespace kivra::movie_fixtures
