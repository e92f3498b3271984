// Arbitrary bytes through the GIF decoder: no crash, no overrun, and a
// result that keeps the decoders' promises.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/decoder_fuzz_checks.h"
#include "graphics/decoders/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra::decoders;
  if (fuzz::too_big(fuzz::le(data, size, 6, 2), fuzz::le(data, size, 8, 2))) return 0;
  auto r = decode_gif(std::span<const std::uint8_t>(data, size), "fuzz.gif");
  fuzz::check_result(r);
  return 0;
}
