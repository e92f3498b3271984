// The Ogg Vorbis decoder: vorbisfile over the file bytes in memory, always
// 16-bit signed little-endian output. Only seekable single-stream files are
// accepted; a chained file is refused at open.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "sound/stream_decoder.h"

namespace kivra::sound {
namespace {

struct MemoryCursor {
  const std::vector<std::uint8_t>* bytes = nullptr;
  std::size_t at = 0;
};

std::size_t read_cb(void* out, std::size_t size, std::size_t count, void* source) {
  auto* c = static_cast<MemoryCursor*>(source);
  if (size == 0) return 0;
  const std::size_t n = std::min(count, (c->bytes->size() - c->at) / size);
  if (n > 0) std::memcpy(out, c->bytes->data() + c->at, n * size);
  c->at += n * size;
  return n;
}
int seek_cb(void* source, ogg_int64_t offset, int whence) {
  auto* c = static_cast<MemoryCursor*>(source);
  const auto size = static_cast<ogg_int64_t>(c->bytes->size());
  ogg_int64_t to = offset;
  if (whence == SEEK_CUR) to += static_cast<ogg_int64_t>(c->at);
  if (whence == SEEK_END) to += size;
  if (to < 0 || to > size) return -1;
  c->at = static_cast<std::size_t>(to);
  return 0;
}
long tell_cb(void* source) { return static_cast<long>(static_cast<MemoryCursor*>(source)->at); }
int close_cb(void*) { return 0; }

constexpr ov_callbacks kCallbacks{read_cb, seek_cb, close_cb, tell_cb};

class OggStream final : public StreamDecoder {
public:
  OggStream(std::shared_ptr<const std::vector<std::uint8_t>> file, bool reopen)
      : file_(std::move(file)), reopen_(reopen) {
    cursor_.bytes = file_.get();
  }
  ~OggStream() override { close(); }

  // 0, or a negative code with the reason.
  int open(std::string& reason) {
    const int r = open_file();
    if (r < 0) {
      reason = "not an Ogg Vorbis file (" + std::to_string(r) + ")";
      return ogg_refused;
    }
    if (!ov_seekable(&vf_)) {
      reason = "not seekable";
      return ogg_not_seekable;
    }
    if (ov_streams(&vf_) != 1) {
      reason = "chained (" + std::to_string(ov_streams(&vf_)) + " logical streams)";
      return ogg_chained;
    }
    const vorbis_info* info = ov_info(&vf_, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0 || info->rate > 384000) {
      reason = "unplayable stream parameters";
      return ogg_refused;
    }
    format_ = PcmFormat::of(static_cast<std::uint16_t>(info->channels), static_cast<std::uint32_t>(info->rate), 16);
    const double total = ov_time_total(&vf_, -1);
    length_ms_ = total > 0 ? static_cast<std::int64_t>(total * 1000) : 0;
    kind_ = SourceKind::ogg;
    if (reopen_) close();
    return 0;
  }

  int seek_ms(std::int64_t ms) override {
    const bool was_open = open_;
    if (!was_open && open_file() < 0) return ogg_refused;
    int r = ov_time_seek(&vf_, static_cast<double>(std::max<std::int64_t>(ms, 0)) / 1000.0);
    if (r == 0) pcm_ = ov_pcm_tell(&vf_);
    if (!was_open) close();
    return r < 0 ? r : 0;
  }
  std::int64_t tell() const override { return pcm_ * format_.block; }
  int read(std::uint8_t* out, std::size_t max) override {
    int bitstream = 0;
    std::size_t got = 0;
    // ov_read may return less than asked; gather whole requests.
    while (got < max) {
      const long r = ov_read(&vf_, reinterpret_cast<char*>(out + got), static_cast<int>(max - got), 0, 2, 1, &bitstream);
      if (r == 0) break;
      if (r == OV_HOLE) return ogg_hole;
      if (r == OV_EBADLINK) return ogg_bad_link;
      if (r < 0) return static_cast<int>(r);
      got += static_cast<std::size_t>(r);
    }
    pcm_ += static_cast<std::int64_t>(got / format_.block);
    return static_cast<int>(got);
  }
  int begin_fill() override {
    if (open_) return 0;
    if (open_file() < 0) return ogg_refused;
    return ov_pcm_seek(&vf_, pcm_) < 0 ? ogg_refused : 0;
  }
  void end_fill() override {
    if (reopen_) close();
  }

private:
  int open_file() {
    cursor_.at = 0;
    const int r = ov_open_callbacks(&cursor_, &vf_, nullptr, 0, kCallbacks);
    open_ = r == 0;
    return r;
  }
  void close() {
    if (open_) ov_clear(&vf_);
    open_ = false;
  }

  std::shared_ptr<const std::vector<std::uint8_t>> file_;
  bool reopen_;
  MemoryCursor cursor_;
  OggVorbis_File vf_{};
  bool open_ = false;
  ogg_int64_t pcm_ = 0;
};

}  // namespace

SoundOpen open_ogg_stream(std::shared_ptr<const std::vector<std::uint8_t>> file, bool reopen_each_fill) {
  SoundOpen out;
  auto stream = std::make_unique<OggStream>(std::move(file), reopen_each_fill);
  out.code = stream->open(out.reason);
  if (out.code == 0) out.decoder = std::move(stream);
  return out;
}

}  // namespace kivra::sound
