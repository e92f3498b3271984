// The WAV decoder: PCM from the file bytes or from the converted data.
#include <algorithm>
#include <cstring>

#include "sound/stream_decoder.h"
#include "sound/wav_file.h"

namespace kivra::sound {
namespace {

class WavStream final : public StreamDecoder {
public:
  WavStream(std::shared_ptr<const std::vector<std::uint8_t>> file, WavImage image)
      : file_(std::move(file)), image_(std::move(image)) {
    format_ = image_.format;
    length_ms_ = image_.length_ms;
    kind_ = image_.kind;
    data_ = image_.kind == SourceKind::wav_pcm ? file_->data() + image_.data_offset : image_.pcm.data();
  }
  int seek_ms(std::int64_t ms) override {
    const std::int64_t last = static_cast<std::int64_t>(image_.data_size) - format_.block;
    position_ = std::clamp<std::int64_t>(bytes_for_ms(format_, std::max<std::int64_t>(ms, 0)), 0, last);
    return 0;
  }
  std::int64_t tell() const override { return position_; }
  int read(std::uint8_t* out, std::size_t max) override {
    const std::size_t left = image_.data_size - static_cast<std::size_t>(position_);
    const std::size_t n = std::min(left, max) / format_.block * format_.block;
    std::memcpy(out, data_ + position_, n);
    position_ += static_cast<std::int64_t>(n);
    return static_cast<int>(n);
  }

private:
  std::shared_ptr<const std::vector<std::uint8_t>> file_;
  WavImage image_;
  const std::uint8_t* data_ = nullptr;
  std::int64_t position_ = 0;
};

}  // namespace

SoundOpen open_wav_stream(std::shared_ptr<const std::vector<std::uint8_t>> file) {
  SoundOpen out;
  WavOpen w = open_wav(*file);
  if (w.code < 0) {
    out.code = w.code;
    out.reason = std::move(w.reason);
    return out;
  }
  out.decoder = std::make_unique<WavStream>(std::move(file), std::move(w.image));
  return out;
}

std::vector<std::uint8_t> silent_wav() {
  std::vector<std::uint8_t> b(4044, 128);
  auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  std::memcpy(&b[0], "RIFF", 4);
  put(4, 4036, 4);
  std::memcpy(&b[8], "WAVEfmt ", 8);
  put(16, 16, 4);
  put(20, 1, 2);
  put(22, 1, 2);
  put(24, 8000, 4);
  put(28, 8000, 4);
  put(32, 1, 2);
  put(34, 8, 2);
  std::memcpy(&b[36], "data", 4);
  put(40, 4000, 4);
  return b;
}

SoundOpen open_sound(std::shared_ptr<const std::vector<std::uint8_t>> file, std::uint8_t format) {
  if (format == format_ogg) return open_ogg_stream(std::move(file));
  return open_wav_stream(std::move(file));
}

}  // namespace kivra::sound
