// Arbitrary bytes through the JPEG decoder: no crash, no overrun, and a
// result that keeps the decoders' promises.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/decoder_fuzz_checks.h"
#include "graphics/decoders/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto r = kivra::decoders::decode_jpeg(std::span<const std::uint8_t>(data, size), "fuzz.jpeg");
  kivra::decoders::fuzz::check_result(r);
  return 0;
}
