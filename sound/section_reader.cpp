#include "sound/section_reader.h"

#include <algorithm>
#include <cstring>

namespace kivra::sound {
namespace {
constexpr std::size_t piece = 4096;   // largest single read
constexpr std::int64_t too_short = 32;  // a read this close to the end point ends the pass
}  // namespace

void SectionReader::silence(std::span<std::uint8_t> out) const {
  std::memset(out.data(), format().bits == 8 ? 128 : 0, out.size());
}

int SectionReader::seek(std::int64_t ms) {
  finished_ = false;
  produced_since_seek_ = true;
  silent_bytes_ = 0;
  const std::int64_t length = decoder_->length_ms();
  if (ms >= length) ms = std::max<std::int64_t>(length - 10, 0);
  if (ms < 0) {
    silent_bytes_ = bytes_for_ms(format(), -ms);
    ms = 0;
  }
  return decoder_->seek_ms(ms);
}

int SectionReader::fill(std::span<std::uint8_t> out) {
  const std::size_t block = format().block;
  std::size_t filled = 0;
  if (finished_) {
    silence(out);
    return 0;
  }
  if (int r = decoder_->begin_fill(); r < 0) return r;
  int result = 0;
  while (filled < out.size()) {
    const std::size_t room = out.size() - filled;
    if (silent_bytes_ > 0) {
      const std::size_t n = std::min<std::size_t>(room, static_cast<std::size_t>(silent_bytes_));
      silence(out.subspan(filled, n));
      silent_bytes_ -= static_cast<std::int64_t>(n);
      filled += n;
      continue;
    }
    const std::int64_t left = bytes_for_ms(format(), end_point_ms) - decoder_->tell();
    int got = 0;
    if (left >= too_short) {
      std::size_t want = std::min({piece, room, static_cast<std::size_t>(left)}) / block * block;
      got = want ? decoder_->read(out.data() + filled, want) : 0;
      if (got < 0) {
        result = got;
        break;
      }
    }
    if (got > 0) {
      produced_since_seek_ = true;
      filled += static_cast<std::size_t>(got);
      continue;
    }
    // The end of the section.
    if (remaining_loops == 1 || !produced_since_seek_) {
      // The last pass ends in silence; so does a pass that yielded nothing,
      // so an empty section never spins here.
      silence(out.subspan(filled));
      filled = out.size();
      finished_ = remaining_loops == 1;
      break;
    }
    if (remaining_loops > 0) --remaining_loops;
    produced_since_seek_ = false;
    if ((result = decoder_->seek_ms(std::min(loop_point_ms, std::max<std::int64_t>(decoder_->length_ms() - 10, 0)))) < 0)
      break;
  }
  decoder_->end_fill();
  return result;
}

}  // namespace kivra::sound
