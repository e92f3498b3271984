#pragma once
// A sound object's decoder: it yields the object's PCM from a byte
// position, read in pieces. WAV data plays from memory (the file bytes or
// the converted PCM); Ogg Vorbis decodes through vorbisfile straight from
// the file bytes, which the decoder shares and keeps alive.
//
// open_sound opens either kind; a refused file gives a negative code and a
// reason naming the fault (the caller logs it with the file's name).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sound/pcm_format.h"

namespace kivra::sound {

class StreamDecoder {
public:
  virtual ~StreamDecoder() = default;
  const PcmFormat& format() const { return format_; }
  std::int64_t length_ms() const { return length_ms_; }
  SourceKind kind() const { return kind_; }
  std::uint8_t file_format() const { return kind_ == SourceKind::ogg ? format_ogg : format_wav; }

  // Positions at a time in 0..length (whole frames); 0 or negative.
  virtual int seek_ms(std::int64_t ms) = 0;
  // Output byte position.
  virtual std::int64_t tell() const = 0;
  // Up to `max` bytes (whole frames); 0 at the end of the stream.
  virtual int read(std::uint8_t* out, std::size_t max) = 0;
  // Around each fill: a decoder that holds nothing between fills opens and
  // closes itself here.
  virtual int begin_fill() { return 0; }
  virtual void end_fill() {}

protected:
  PcmFormat format_;
  std::int64_t length_ms_ = 0;
  SourceKind kind_ = SourceKind::wav_pcm;
};

struct SoundOpen {
  int code = 0;
  std::string reason;
  std::unique_ptr<StreamDecoder> decoder;
};

inline constexpr int ogg_refused = -20;
inline constexpr int ogg_chained = -21;
inline constexpr int ogg_not_seekable = -22;
inline constexpr int ogg_hole = -90001;
inline constexpr int ogg_bad_link = -90002;

// The bytes are shared with the decoder. `reopen_each_fill` makes an Ogg
// decoder keep only its position between fills (the benchmark's other way).
SoundOpen open_wav_stream(std::shared_ptr<const std::vector<std::uint8_t>> file);
SoundOpen open_ogg_stream(std::shared_ptr<const std::vector<std::uint8_t>> file, bool reopen_each_fill = false);
// By the file format: format_ogg or format_wav.
SoundOpen open_sound(std::shared_ptr<const std::vector<std::uint8_t>> file, std::uint8_t format);

// The built-in silent sound the sound tree's base carries: 4044 bytes, a
// 16-byte format chunk (PCM, 1 channel, 8000 Hz, 8 bits) and 4000 bytes of
// value 128.
std::vector<std::uint8_t> silent_wav();

}  // namespace kivra::sound
