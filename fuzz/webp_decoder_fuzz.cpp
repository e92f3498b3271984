// Arbitrary bytes through the WEBP decoder: no crash, no overrun, and a
// result that keeps the decoders' promises.
#include <cstddef>
#include <cstdint>
#include <span>

#include <webp/decode.h>

#include "fuzz/decoder_fuzz_checks.h"
#include "graphics/decoders/webp_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra::decoders;
  int w = 0, h = 0;
  if (WebPGetInfo(data, size, &w, &h) && fuzz::too_big(w, h)) return 0;
  auto r = decode_webp(std::span<const std::uint8_t>(data, size), "fuzz.webp");
  fuzz::check_result(r);
  return 0;
}
