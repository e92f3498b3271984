#include "movie/ffmpeg_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kivra::movie {
namespace {

// Container formats a game's movie comes in; no playlist, concatenating or
// image-sequence demuxer is among them, so none can reach another file.
constexpr std::string_view allowed_formats = "mpeg,mpegvideo,mov,mp4,matroska,webm,avi,ogg";
// The decoders of the allowed codecs, for the probe inside FFmpeg.
constexpr const char* allowed_decoders =
    "mpeg1video,mpeg2video,mpeg4,h264,theora,vp8,vp9,mp2,mp2float,mp3,mp3float,aac,vorbis,opus,ac3,pcm_s16le,flac";

constexpr AVCodecID video_codecs[] = {AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG4,
                                      AV_CODEC_ID_H264,       AV_CODEC_ID_THEORA,     AV_CODEC_ID_VP8,
                                      AV_CODEC_ID_VP9};
constexpr AVCodecID audio_codecs[] = {AV_CODEC_ID_MP2,  AV_CODEC_ID_MP3,       AV_CODEC_ID_AAC,
                                      AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS,    AV_CODEC_ID_AC3,
                                      AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_FLAC};

bool listed(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == token) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

std::string av_error(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The one open the demuxer may make: the movie file itself, once. Nested
// opens (playlists, references, side files) are refused.
struct OpenGuard {
  std::string url;
  bool used = false;
  int (*fallback)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;
};

int guarded_open(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options) {
  auto* guard = static_cast<OpenGuard*>(s->opaque);
  if (!guard || guard->used || !guard->fallback || !url || guard->url != url) return AVERROR(EPERM);
  guard->used = true;
  return guard->fallback(s, pb, url, flags, options);
}

AVCodecContext* open_decoder(AVStream* stream, std::string& error) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) {
    error = "no decoder for the stream";
    return nullptr;
  }
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) {
    error = "out of memory";
    return nullptr;
  }
  int r = avcodec_parameters_to_context(c, stream->codecpar);
  if (r >= 0) {
    c->thread_count = 2;
    c->pkt_timebase = stream->time_base;
    r = avcodec_open2(c, codec, nullptr);
  }
  if (r < 0) {
    error = "the decoder refused the stream: " + av_error(r);
    avcodec_free_context(&c);
  }
  return c;
}

}  // namespace

bool movie_format_allowed(const char* name) {
  if (!name) return false;
  std::string_view rest(name);
  // A demuxer's name lists the formats it reads ("mov,mp4,m4a,..."); the first names it.
  return listed(allowed_formats, rest.substr(0, rest.find(',')));
}

bool movie_video_codec_allowed(int id) {
  return std::find(std::begin(video_codecs), std::end(video_codecs), static_cast<AVCodecID>(id)) !=
         std::end(video_codecs);
}
bool movie_audio_codec_allowed(int id) {
  return std::find(std::begin(audio_codecs), std::end(audio_codecs), static_cast<AVCodecID>(id)) !=
         std::end(audio_codecs);
}

bool movie_frame_size_ok(int width, int height) {
  return width > 0 && height > 0 && width <= max_window_movie_side && height <= max_window_movie_side &&
         std::int64_t{width} * height <= max_window_movie_pixels;
}

struct FfmpegInput::MemorySource {
  std::span<const std::uint8_t> bytes;
  std::int64_t position = 0;
  AVIOContext* io = nullptr;
  OpenGuard guard;

  static int read(void* opaque, std::uint8_t* out, int size) {
    auto* m = static_cast<MemorySource*>(opaque);
    const auto length = static_cast<std::int64_t>(m->bytes.size());
    if (size <= 0 || m->position >= length) return AVERROR_EOF;
    const int n = static_cast<int>(std::min<std::int64_t>(size, length - m->position));
    std::memcpy(out, m->bytes.data() + m->position, static_cast<std::size_t>(n));
    m->position += n;
    return n;
  }
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* m = static_cast<MemorySource*>(opaque);
    const auto length = static_cast<std::int64_t>(m->bytes.size());
    if (whence & AVSEEK_SIZE) return length;
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET: base = 0; break;
      case SEEK_CUR: base = m->position; break;
      case SEEK_END: base = length; break;
      default: return AVERROR(EINVAL);
    }
    if (offset > length - base || offset < -base) return AVERROR(EINVAL);
    m->position = base + offset;
    return m->position;
  }
};

FfmpegInput::~FfmpegInput() {
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  if (format_) avformat_close_input(&format_);
  if (memory_ && memory_->io) {
    av_freep(&memory_->io->buffer);
    avio_context_free(&memory_->io);
  }
}

namespace {
AVDictionary* open_options() {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", std::string(allowed_formats).c_str(), 0);
  av_dict_set(&options, "codec_whitelist", allowed_decoders, 0);
  return options;
}
}  // namespace

std::unique_ptr<FfmpegInput> FfmpegInput::open_file(const std::string& path, std::string& error) {
  std::unique_ptr<FfmpegInput> in(new FfmpegInput);
  if (path.empty() || path.find("://") != std::string::npos || path.rfind("file:", 0) == 0) {
    error = "not a local file name";
    return nullptr;
  }
  in->memory_ = std::make_unique<MemorySource>();  // holds the open guard
  in->allowed_url_ = "file:" + path;
  in->format_ = avformat_alloc_context();
  if (!in->format_) {
    error = "out of memory";
    return nullptr;
  }
  OpenGuard& guard = in->memory_->guard;
  guard.url = in->allowed_url_;
  guard.fallback = in->format_->io_open;
  in->format_->opaque = &guard;
  in->format_->io_open = guarded_open;
  AVDictionary* options = open_options();
  const int r = avformat_open_input(&in->format_, in->allowed_url_.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (r < 0) {
    error = "cannot open the movie: " + av_error(r);
    return nullptr;  // avformat_open_input freed the context
  }
  if (!in->finish_open(error)) return nullptr;
  return in;
}

std::unique_ptr<FfmpegInput> FfmpegInput::open_memory(std::span<const std::uint8_t> bytes, std::string& error) {
  std::unique_ptr<FfmpegInput> in(new FfmpegInput);
  in->memory_ = std::make_unique<MemorySource>();
  MemorySource& m = *in->memory_;
  m.bytes = bytes;
  constexpr int buffer_size = 16384;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(buffer_size));
  if (buffer) m.io = avio_alloc_context(buffer, buffer_size, 0, &m, &MemorySource::read, nullptr, &MemorySource::seek);
  if (!m.io) {
    av_free(buffer);
    error = "out of memory";
    return nullptr;
  }
  in->format_ = avformat_alloc_context();
  if (!in->format_) {
    error = "out of memory";
    return nullptr;
  }
  in->format_->pb = m.io;
  in->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  in->format_->opaque = &m.guard;  // no fallback: every further open is refused
  in->format_->io_open = guarded_open;
  AVDictionary* options = open_options();
  const int r = avformat_open_input(&in->format_, nullptr, nullptr, &options);
  av_dict_free(&options);
  if (r < 0) {
    error = "cannot open the movie: " + av_error(r);
    return nullptr;
  }
  if (!in->finish_open(error)) return nullptr;
  return in;
}

bool FfmpegInput::finish_open(std::string& error) {
  if (!format_->iformat || !movie_format_allowed(format_->iformat->name)) {
    error = std::string("container format not allowed: ") + (format_->iformat ? format_->iformat->name : "?");
    return false;
  }
  const int r = avformat_find_stream_info(format_, nullptr);
  if (r < 0) {
    error = "cannot read the movie's streams: " + av_error(r);
    return false;
  }
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    AVStream* s = format_->streams[i];
    const AVCodecParameters* p = s->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && video_stream_ < 0 && movie_video_codec_allowed(p->codec_id))
      video_stream_ = static_cast<int>(i);
    else if (p->codec_type == AVMEDIA_TYPE_AUDIO && audio_stream_ < 0 && movie_audio_codec_allowed(p->codec_id))
      audio_stream_ = static_cast<int>(i);
    else
      s->discard = AVDISCARD_ALL;
  }
  if (video_stream_ < 0) {
    error = "no video stream in an allowed codec";
    return false;
  }
  const AVCodecParameters* vp = format_->streams[video_stream_]->codecpar;
  if (!movie_frame_size_ok(vp->width, vp->height)) {
    error = "frame size " + std::to_string(vp->width) + "x" + std::to_string(vp->height) + " refused";
    return false;
  }
  video_ = open_decoder(format_->streams[video_stream_], error);
  if (!video_) return false;
  if (audio_stream_ >= 0) {
    std::string audio_error;
    audio_ = open_decoder(format_->streams[audio_stream_], audio_error);
    if (!audio_) {
      // The picture plays without its sound.
      format_->streams[audio_stream_]->discard = AVDISCARD_ALL;
      audio_stream_ = -1;
    }
  }
  return true;
}

}  // namespace kivra::movie
