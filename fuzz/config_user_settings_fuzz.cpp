// The user settings file: any bytes give settings whose fields hold only
// their codes, and storing a user value changes exactly that field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/config/settings_fields.h"
#include "engine/config/user_settings.h"

using namespace kivra::config;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  const UserSettings s = user_settings_from(bytes);
  check(s.full_screen_scaling_rule >= 0 && s.full_screen_scaling_rule <= 3);
  check(static_cast<int>(s.drawing_mode) <= 3);
  check(s.user_value <= 3);
  check(s.renderer_work_width == 512 && s.renderer_work_height == 256);

  // A value from 0 to 3, the range user_value is held to above: a first byte of 7 gives 3. Empty
  // input has no byte to read, so it stores 0.
  const std::int32_t value = size ? data[0] % 4 : 0;
  const auto stored = with_settings_field(bytes, kUserValueIndex, value);
  // A file shorter than the fixed size must grow to it, while a longer one keeps its length.
  check(stored.size() == (size < kSettingsFileSize ? kSettingsFileSize : size));
  const SettingsFields before = read_settings_fields(bytes);
  const SettingsFields after = read_settings_fields(stored);
  for (std::size_t i = 0; i < kSettingsFieldCount; ++i)
    check(after[i] == (i == kUserValueIndex ? value : before[i]));
  // Bytes past the fixed size must survive the store unchanged; an input without any skips the
  // loop.
  for (std::size_t i = kSettingsFileSize; i < size; ++i) check(stored[i] == data[i]);
  return 0;
}
