// Sound devices are named by their best format, whatever else they offer.
#include "engine/config/sound_format_names.h"

#include <gtest/gtest.h>

namespace kivra::config {
namespace {

TEST(SoundFormatNames, BestFormatWins) {
  const std::pair<std::uint32_t, std::string_view> cases[] = {
      {0, "Disable"},
      {0xFFFFF000u, "Disable"},  // bits outside the wave formats
      {0xFFF, "44.1kHz(16-bit)"},
      {kWave44M16, "44.1kHz(16-bit)"},           // mono alone is enough
      {kWave44S16 | kWave11M08, "44.1kHz(16-bit)"},
      {kWave44S08 | kWave22S16, "44.1kHz(8-bit)"},  // the higher rate beats the wider sample
      {kWave22M16 | kWave22S08, "22.05kHz(16-bit)"},
      {kWave22S08 | kWave11S16, "22.05kHz,(8-bit)"},
      {kWave11S16 | kWave11M08, "11.025kHz(16-bit)"},
      {kWave11S08, "11.025kHz(8-bit)"},
  };
  for (const auto& [mask, name] : cases) EXPECT_EQ(sound_format_name(mask), name) << std::hex << mask;
}

}  // namespace
}  // namespace kivra::config
