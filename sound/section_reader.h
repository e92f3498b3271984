#pragma once
// Reading a sound object's section: from the start point to the end point,
// then again from the loop point until the remaining loops run out, with
// silence first for a negative start. fill() writes the next piece of the
// object's ring (half a second) and never stalls: a pass that yields no
// audio at all (a loop point at or after the end point) pads the piece
// with silence instead of seeking again.
#include <cstdint>
#include <memory>
#include <span>

#include "sound/stream_decoder.h"

namespace kivra::sound {

class SectionReader {
public:
  explicit SectionReader(std::unique_ptr<StreamDecoder> decoder) : decoder_(std::move(decoder)) {}

  StreamDecoder& decoder() { return *decoder_; }
  const PcmFormat& format() const { return decoder_->format(); }

  std::int64_t end_point_ms = 0;
  std::int64_t loop_point_ms = 0;
  std::uint32_t remaining_loops = 0;  // 0: endless; 1: this is the last pass

  // A time at or past the length counts as the length minus 10 ms; a
  // negative time starts at 0 after that much silence.
  int seek(std::int64_t ms);
  // Fills the whole span (whole frames), with silence after the last pass.
  int fill(std::span<std::uint8_t> out);
  bool finished() const { return finished_; }

private:
  void silence(std::span<std::uint8_t> out) const;

  std::unique_ptr<StreamDecoder> decoder_;
  std::int64_t silent_bytes_ = 0;
  bool finished_ = false;
  bool produced_since_seek_ = true;
};

}  // namespace kivra::sound
