#pragma once
// Shared body of the sound fuzz targets: any bytes opened by one format's
// open function are refused with a reason or played through a looping
// section without a fault.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "sound/section_reader.h"
#include "sound/stream_decoder.h"

namespace kivra::fuzz {

template <class Open>
int fuzz_sound_stream(const std::uint8_t* data, std::size_t size, Open open) {
  using namespace kivra::sound;
  auto file = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  SoundOpen o = open(file);
  if (!o.decoder) {
    if (o.code >= 0 || o.reason.empty()) std::abort();
    return 0;
  }
  const PcmFormat f = o.decoder->format();
  if (f.block == 0 || f.rate == 0 || f.bytes_per_second != f.rate * f.block) std::abort();
  SectionReader r(std::move(o.decoder));
  r.end_point_ms = r.decoder().length_ms();
  r.loop_point_ms = r.end_point_ms / 2;
  r.remaining_loops = 3;
  if (r.seek(-5) < 0) return 0;
  std::vector<std::uint8_t> half(std::min<std::size_t>(f.bytes_per_second / 2 / f.block * f.block + f.block, 1 << 20));
  for (int k = 0; k < 8; ++k)
    if (r.fill(half) < 0) break;
  return 0;
}

}  // namespace kivra::fuzz
