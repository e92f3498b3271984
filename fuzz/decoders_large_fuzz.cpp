// Every image decoder through the loader's one entry, with no cap on the
// size a file declares: the first input byte picks the format, the rest is
// the file. Run under a memory cap (fuzz/options/decoders_large_fuzz), so a
// decoder that allocates on a declared size beyond its own limits fails the
// run; a result keeps the decoders' promises.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/decoder_fuzz_checks.h"
#include "graphics/decoders/decode_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra::decoders;
  if (size == 0) return 0;
  static constexpr ImageFormat formats[] = {ImageFormat::bmp, ImageFormat::png,  ImageFormat::jpeg,
                                            ImageFormat::gif, ImageFormat::kcg,  ImageFormat::webp,
                                            ImageFormat::psb};
  const ImageFormat format = formats[data[0] % std::size(formats)];
  auto r = decode_image(format, std::span<const std::uint8_t>(data + 1, size - 1), "fuzz.img");
  fuzz::check_result(r);
  return 0;
}
