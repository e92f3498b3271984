// Arbitrary bytes through the JPEG decoder: no crash, no overrun, and a
// result that keeps the decoders' promises.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/decoder_fuzz_checks.h"
#include "graphics/decoders/jpeg_decoder.h"

namespace {

// Whether any frame header in the bytes (FF C0..CF, less the table markers
// C4, C8 and CC) declares a picture too large to be worth a run.
bool declares_big_frame(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i + 9 <= size; ++i) {
    if (data[i] != 0xFF || (data[i + 1] & 0xF0) != 0xC0) continue;
    const std::uint8_t m = data[i + 1];
    if (m == 0xC4 || m == 0xC8 || m == 0xCC) continue;
    const std::uint32_t h = static_cast<std::uint32_t>(data[i + 5]) << 8 | data[i + 6];
    const std::uint32_t w = static_cast<std::uint32_t>(data[i + 7]) << 8 | data[i + 8];
    if (kivra::decoders::fuzz::too_big(w, h)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (declares_big_frame(data, size)) return 0;
  auto r = kivra::decoders::decode_jpeg(std::span<const std::uint8_t>(data, size), "fuzz.jpeg");
  kivra::decoders::fuzz::check_result(r);
  return 0;
}
