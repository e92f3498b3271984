#include "movie/ffmpeg_window_player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

#include "movie/ffmpeg_input.h"
#include "sound/mixer.h"

namespace kivra::movie {
namespace {
// The decoder keeps this many pictures ready, and more (up to the most,
// within a memory budget) while the sound is behind in the file.
constexpr std::size_t queued_frames = 8;
constexpr std::size_t most_queued_frames = 64;
constexpr std::size_t queue_bytes = std::size_t{64} << 20;
constexpr std::int64_t sound_lead_ms = 250;   // written this far ahead of the clock
constexpr std::int64_t buffered_sound_s = 2;  // the decoder waits beyond this much sound
}  // namespace

struct FfmpegWindowPlayer::Conversion {
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scale = nullptr;
  SwrContext* resample = nullptr;
  AVRational video_base{1, 1000};
  std::int64_t video_start = AV_NOPTS_VALUE;
  std::int64_t frame_ms = 33;  // one frame's span
  std::int64_t last_ms = -1;
  std::int64_t sound_frames = 0;  // stereo frames decoded
  std::vector<std::int16_t> pcm;

  ~Conversion() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(scale);
    swr_free(&resample);
  }
};

FfmpegWindowPlayer::FfmpegWindowPlayer(Settings settings) : settings_(std::move(settings)) {
  if (settings_.mixer) rate_ = settings_.mixer->output_rate();
}

FfmpegWindowPlayer::~FfmpegWindowPlayer() { stop(); }

std::int64_t FfmpegWindowPlayer::movie_time_ms() const {
  if (!playing_) return 0;
  const std::uint32_t now = settings_.now_ms ? settings_.now_ms() : 0;
  return static_cast<std::uint32_t>(now - start_ms_);  // the clock wraps at 2^32
}

int FfmpegWindowPlayer::start(const std::string& path, int attenuation) {
  stop();
  std::string error;
  input_ = FfmpegInput::open_file(path, error);
  if (!input_) {
    if (settings_.log) settings_.log("window movie " + path + " refused: " + error);
    return -100;
  }
  auto c = std::make_unique<Conversion>();
  c->packet = av_packet_alloc();
  c->frame = av_frame_alloc();
  AVStream* vs = input_->format()->streams[input_->video_stream()];
  c->video_base = vs->time_base;
  c->video_start = vs->start_time;
  const AVRational rate = vs->avg_frame_rate.num > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) c->frame_ms = std::max<std::int64_t>(1, av_rescale(1000, rate.den, rate.num));
  if (AVCodecContext* a = settings_.mixer ? input_->audio() : nullptr) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in_layout{};
    if (a->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || a->ch_layout.nb_channels < 1)
      av_channel_layout_default(&in_layout, std::max(1, a->ch_layout.nb_channels));
    else
      av_channel_layout_copy(&in_layout, &a->ch_layout);
    if (swr_alloc_set_opts2(&c->resample, &stereo, AV_SAMPLE_FMT_S16, rate_, &in_layout, a->sample_fmt,
                            a->sample_rate, 0, nullptr) < 0 ||
        swr_init(c->resample) < 0)
      swr_free(&c->resample);
    av_channel_layout_uninit(&in_layout);
  }
  if (!c->packet || !c->frame) {
    input_.reset();
    return -100;
  }
  const bool sound = c->resample != nullptr;
  const auto frame_bytes = static_cast<std::size_t>(input_->video()->width) *
                           static_cast<std::size_t>(input_->video()->height) * 4;
  max_frames_ = std::clamp(queue_bytes / std::max<std::size_t>(frame_bytes, 1), queued_frames, most_queued_frames);
  conversion_ = std::move(c);
  frames_.clear();
  samples_.clear();
  samples_front_ = 0;
  decoded_end_ms_ = 0;
  finished_ = quit_ = false;
  shown_ = MovieFrame{};
  sound_written_ = 0;
  attenuation_ = attenuation;
  if (sound) {
    voice_ = settings_.mixer->create(sound::PcmFormat::of(2, static_cast<std::uint32_t>(rate_), 16));
    ring_frames_ = static_cast<std::int64_t>(voice_->ring_bytes() / 4);
    settings_.mixer->set_volume(*voice_, attenuation_);
  }
  start_ms_ = settings_.now_ms ? settings_.now_ms() : 0;
  thread_ = std::thread([this] { decode_loop(); });
  playing_ = true;
  if (voice_) {
    feed_sound(0);
    settings_.mixer->play(*voice_, true);
  }
  return 0;
}

void FfmpegWindowPlayer::end_thread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard g(lock_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void FfmpegWindowPlayer::stop() {
  end_thread();
  if (voice_ && settings_.mixer) settings_.mixer->remove(voice_);
  voice_.reset();
  conversion_.reset();
  input_.reset();
  frames_.clear();
  samples_.clear();
  shown_ = MovieFrame{};
  playing_ = false;
}

void FfmpegWindowPlayer::set_attenuation(int attenuation) {
  attenuation_ = attenuation;
  if (voice_ && settings_.mixer) settings_.mixer->set_volume(*voice_, attenuation_);
}

bool FfmpegWindowPlayer::sound_full() const {
  return samples_.size() / 2 >= static_cast<std::size_t>(rate_ * buffered_sound_s);
}

bool FfmpegWindowPlayer::sound_ahead() const {
  if (!conversion_ || !conversion_->resample) return true;
  const std::int64_t decoded = samples_front_ + static_cast<std::int64_t>(samples_.size() / 2);
  return decoded >= sound_written_ + 2 * sound_lead_ms * rate_ / 1000;
}

bool FfmpegWindowPlayer::advance() {
  if (!playing_) return false;
  const std::int64_t now = movie_time_ms();
  take_frames(now);
  feed_sound(now);
  bool ended;
  {
    std::lock_guard g(lock_);
    ended = finished_ && frames_.empty() && now >= decoded_end_ms_;
  }
  if (!ended) return false;
  stop();
  return true;
}

void FfmpegWindowPlayer::take_frames(std::int64_t now) {
  std::unique_lock l(lock_);
  for (;;) {
    bool popped = false;
    while (!frames_.empty() && frames_.front().time_ms <= now) {
      shown_ = std::move(frames_.front());
      frames_.pop_front();
      popped = true;
    }
    if (popped) changed_.notify_all();
    // Waiting ends with a frame after `now` (the one shown is then the
    // right one), at the end, or when the decoder must wait for the sound
    // to be played first.
    if (!settings_.wait_for_frames || finished_ || !frames_.empty() || sound_full()) return;
    changed_.wait(l);
  }
}

void FfmpegWindowPlayer::feed_sound(std::int64_t now) {
  if (!voice_) return;
  sound::Mixer& mixer = *settings_.mixer;
  const std::int64_t clock_frame = now * rate_ / 1000;
  // The voice's ring stands for movie time modulo its length; a cursor that
  // wandered more than a frame from the clock is put back on it.
  const std::int64_t cursor = static_cast<std::int64_t>(mixer.cursor(*voice_) / 4);
  std::int64_t off = (clock_frame - cursor) % ring_frames_;
  if (off < 0) off += ring_frames_;
  if (off > ring_frames_ / 2) off -= ring_frames_;
  if (std::abs(off) > rate_ / 60) mixer.set_cursor(*voice_, static_cast<std::size_t>(clock_frame % ring_frames_) * 4);

  const std::int64_t target = (now + sound_lead_ms) * rate_ / 1000;
  if (target <= sound_written_) return;
  std::vector<std::int16_t> chunk(static_cast<std::size_t>(target - sound_written_) * 2, 0);
  std::int64_t from = 0;
  {
    std::unique_lock l(lock_);
    if (settings_.wait_for_frames)
      changed_.wait(l, [&] {
        return finished_ || samples_front_ + static_cast<std::int64_t>(samples_.size() / 2) >= target ||
               frames_.size() >= max_frames_ || sound_full();
      });
    // Sound that arrived too late for its place was written as silence.
    while (!samples_.empty() && samples_front_ < sound_written_) {
      samples_.pop_front();
      samples_.pop_front();
      ++samples_front_;
    }
    for (std::int64_t i = samples_front_; i < target && !samples_.empty(); ++i) {
      const std::size_t at = static_cast<std::size_t>(i - sound_written_) * 2;
      chunk[at] = samples_.front();
      samples_.pop_front();
      chunk[at + 1] = samples_.front();
      samples_.pop_front();
      ++samples_front_;
    }
    from = sound_written_;
    sound_written_ = target;
  }
  changed_.notify_all();
  std::size_t done = 0;
  while (done < chunk.size() / 2) {
    const std::int64_t frame = from + static_cast<std::int64_t>(done);
    const std::int64_t at = frame % ring_frames_;
    const std::size_t n = std::min<std::size_t>(chunk.size() / 2 - done, static_cast<std::size_t>(ring_frames_ - at));
    mixer.write(*voice_, static_cast<std::size_t>(at) * 4,
                {reinterpret_cast<const std::uint8_t*>(chunk.data() + done * 2), n * 4});
    done += n;
  }
}

std::int64_t FfmpegWindowPlayer::sound_time_ms() const {
  if (!voice_) return -1;
  const std::int64_t clock_frame = movie_time_ms() * rate_ / 1000;
  const std::int64_t cursor = static_cast<std::int64_t>(settings_.mixer->cursor(*voice_) / 4);
  std::int64_t off = (cursor - clock_frame) % ring_frames_;
  if (off < 0) off += ring_frames_;
  if (off > ring_frames_ / 2) off -= ring_frames_;
  return (clock_frame + off) * 1000 / rate_;
}

void FfmpegWindowPlayer::decode_loop() {
  for (;;) {
    {
      std::unique_lock l(lock_);
      changed_.wait(l, [&] {
        if (quit_) return true;
        if (frames_.size() >= max_frames_ || sound_full()) return false;
        return frames_.size() < queued_frames || !sound_ahead();
      });
      if (quit_) break;
    }
    if (!decode_packet(false)) {
      decode_packet(true);
      break;
    }
  }
  std::lock_guard g(lock_);
  finished_ = true;
  changed_.notify_all();
}

// One packet read and decoded (or, with `flush`, the decoders drained);
// false at the end of the file or on a read error.
bool FfmpegWindowPlayer::decode_packet(bool flush) {
  Conversion& c = *conversion_;
  AVFormatContext* fmt = input_->format();
  AVCodecContext* decoders[2] = {input_->video(), c.resample ? input_->audio() : nullptr};
  int which = -1;
  if (!flush) {
    if (av_read_frame(fmt, c.packet) < 0) return false;
    if (c.packet->stream_index == input_->video_stream()) which = 0;
    else if (decoders[1] && c.packet->stream_index == input_->audio_stream()) which = 1;
    if (which < 0 || avcodec_send_packet(decoders[which], c.packet) < 0) {
      av_packet_unref(c.packet);
      return true;  // a damaged or foreign packet is skipped
    }
    av_packet_unref(c.packet);
  }
  for (int d = 0; d < 2; ++d) {
    if (!decoders[d] || (!flush && d != which)) continue;
    if (flush) avcodec_send_packet(decoders[d], nullptr);
    while (avcodec_receive_frame(decoders[d], c.frame) >= 0) {
      AVFrame* f = c.frame;
      if (d == 0) {
        if (!movie_frame_size_ok(f->width, f->height)) {
          av_frame_unref(f);
          continue;
        }
        std::int64_t ms;
        if (f->best_effort_timestamp != AV_NOPTS_VALUE) {
          if (c.video_start == AV_NOPTS_VALUE) c.video_start = f->best_effort_timestamp;
          // A frame shows from the first whole millisecond of its time on.
          ms = av_rescale_q_rnd(f->best_effort_timestamp - c.video_start, c.video_base, AVRational{1, 1000},
                                AV_ROUND_UP);
        } else {
          ms = c.last_ms + c.frame_ms;
        }
        ms = std::max(ms, c.last_ms + 1);  // never back in time
        c.last_ms = ms;
        c.scale = sws_getCachedContext(c.scale, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                       f->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        MovieFrame out;
        out.time_ms = ms;
        out.width = f->width;
        out.height = f->height;
        out.bgra.resize(static_cast<std::size_t>(f->width) * static_cast<std::size_t>(f->height) * 4);
        std::uint8_t* dst[4] = {out.bgra.data(), nullptr, nullptr, nullptr};
        int dst_stride[4] = {f->width * 4, 0, 0, 0};
        const bool ok = c.scale && sws_scale(c.scale, f->data, f->linesize, 0, f->height, dst, dst_stride) > 0;
        av_frame_unref(f);
        if (!ok) continue;
        std::lock_guard g(lock_);
        decoded_end_ms_ = std::max(decoded_end_ms_, ms + c.frame_ms);
        frames_.push_back(std::move(out));
      } else {
        const int room = swr_get_out_samples(c.resample, f->nb_samples);
        if (room <= 0) {
          av_frame_unref(f);
          continue;
        }
        c.pcm.resize(static_cast<std::size_t>(room) * 2);
        std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(c.pcm.data())};
        const int n = swr_convert(c.resample, out, room, const_cast<const std::uint8_t**>(f->extended_data),
                                  f->nb_samples);
        av_frame_unref(f);
        if (n <= 0) continue;
        c.sound_frames += n;
        std::lock_guard g(lock_);
        samples_.insert(samples_.end(), c.pcm.begin(), c.pcm.begin() + static_cast<std::ptrdiff_t>(n) * 2);
        decoded_end_ms_ = std::max(decoded_end_ms_, c.sound_frames * 1000 / rate_);
      }
    }
    changed_.notify_all();
  }
  return true;
}

}  // namespace kivra::movie
