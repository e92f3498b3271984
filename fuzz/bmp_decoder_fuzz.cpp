// Arbitrary bytes through the BMP decoder: no crash, no overrun, and a
// result that keeps the decoders' promises.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/decoder_fuzz_checks.h"
#include "graphics/decoders/bmp_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra::decoders;
  if (fuzz::too_big(static_cast<std::int32_t>(fuzz::le(data, size, 18, 4)),
                    static_cast<std::int32_t>(fuzz::le(data, size, 22, 4)))) return 0;
  auto r = decode_bmp(std::span<const std::uint8_t>(data, size), "fuzz.bmp");
  fuzz::check_result(r);
  return 0;
}
