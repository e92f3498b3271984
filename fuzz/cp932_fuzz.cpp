// Conversions of arbitrary bytes must never crash, and a successful
// CP932 -> UTF-8 -> CP932 trip gives a text of the same character count.
#include "base/cp932.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  (void)kivra::cp932::char_count(in);
  (void)kivra::cp932::to_utf8_lossy(in);
  (void)kivra::cp932::from_utf8_lossy(in);
  if (auto u = kivra::cp932::to_utf8(in)) {
    if (auto back = kivra::cp932::from_utf8(*u)) {
      if (kivra::cp932::char_count(*back) != kivra::cp932::char_count(in)) std::abort();
    }
  }
  return 0;
}
