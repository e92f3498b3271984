// Arbitrary bytes through the PNG decoder: no crash, no overrun, and a
// result that keeps the decoders' promises.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/decoder_fuzz_checks.h"
#include "graphics/decoders/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra::decoders;
  if (fuzz::too_big(fuzz::be(data, size, 16), fuzz::be(data, size, 20))) return 0;
  auto r = decode_png(std::span<const std::uint8_t>(data, size), "fuzz.png");
  fuzz::check_result(r);
  return 0;
}
