// Names from scripts, saves and dialogs: preparation must never misbehave,
// and a prepared name has no "/" and no capital ASCII letter outside
// double-byte characters and at most 260 bytes.
#include "base/cp932.h"
#include "resources/name_resolution.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto out = kivra::prepare_game_name(in);
  if (!out) return 0;
  if (out->size() > 260) std::abort();
  for (std::size_t i = 0; i < out->size(); i += kivra::cp932::char_bytes(*out, i)) {
    if (kivra::cp932::char_bytes(*out, i) == 2) continue;
    char c = (*out)[i];
    if (c == '/' || (c >= 'A' && c <= 'Z')) std::abort();
  }
  for (int kind_class : {kivra::kImageClass, kivra::kSoundClass, kivra::kAnyClass})
    (void)kivra::has_class_extension(*out, kind_class);
  return 0;
}
