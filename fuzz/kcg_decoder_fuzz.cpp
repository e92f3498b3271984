// Arbitrary bytes through the .kcg decoder, once with the parts one after the
// other and once with them run in the other order through the two-job hook:
// no crash, no overrun, the same bytes either way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz/decoder_fuzz_checks.h"
#include "graphics/decoders/kcg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra::decoders;
  if (fuzz::too_big(static_cast<std::int32_t>(fuzz::le(data, size, 4, 4)),
                    static_cast<std::int32_t>(fuzz::le(data, size, 8, 4)))) return 0;
  std::span<const std::uint8_t> bytes(data, size);
  auto in_order = decode_kcg(bytes, "fuzz.kcg");
  fuzz::check_result(in_order);
  KcgOptions reversed;
  reversed.run_two_jobs = [](const std::function<void()>& a, const std::function<void()>& b) {
    b();
    a();
  };
  auto other = decode_kcg(bytes, "fuzz.kcg", reversed);
  if (other.status.kind != in_order.status.kind || other.status.text != in_order.status.text ||
      other.pixels != in_order.pixels)
    std::abort();
  return 0;
}
