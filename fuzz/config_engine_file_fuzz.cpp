// The engine configuration file: any bytes either give a refusal with one of
// the file's message numbers or settings inside the engine's limits, and an
// accepted file written back by the configuration writer gives its own bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/config/config_messages.h"
#include "engine/config/engine_config_file.h"
#include "tools/kbn/config_writers.h"

using namespace kivra::config;

namespace {

// Aborts in every build, unlike assert, which NDEBUG removes; the fuzzer records the abort as a
// failure.
void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  ParsedEngineConfig parsed = parse_engine_config_file(bytes);
  if (!parsed.file) {
    // The parser may refuse only for length: a refusal of input with at least
    // kEngineConfigFixedSize bytes aborts.
    check(parsed.error.number == kMsgCompiledFileDamaged && size < kEngineConfigFixedSize);
    return 0;
  }
  const EngineConfigFile& f = *parsed.file;
  // A fixed desktop size keeps the result dependent on the input alone.
  DerivedGameSettings derived = derive_game_settings(f, DesktopSize{1920, 1080});
  if (!derived.settings) {
    const int n = derived.error.number;
    check(n == kMsgValueRefused || n == kMsgTitleTooLong || n == kMsgCompiledFileDamaged);
    return 0;
  }
  const GameSettings& g = *derived.settings;
  check(g.screen_width >= 128 && g.screen_width <= 8192 && g.screen_height >= 16 && g.screen_height <= 8192);
  check(!g.title.empty() && g.title.size() <= kMaxTitleBytes);
  // A texture side covers the screen side or is exactly 4096: a screen 5000 wide passes with a
  // texture of 4096.
  check(g.texture_width >= g.screen_width || g.texture_width == 4096);
  check(g.texture_height >= g.screen_height || g.texture_height == 4096);

  kivra::kbn::EngineConfig c;
  // Joins the bytes lowest first: 01 02 03 04 gives 0x04030201. The top byte is cast before its
  // shift, since shifting it as an int by 24 could reach the sign bit.
  c.stamp.tag = static_cast<std::uint32_t>(f.header[0] | f.header[1] << 8 | f.header[2] << 16) |
                static_cast<std::uint32_t>(f.header[3]) << 24;
  c.stamp.format = static_cast<std::uint32_t>(f.header[4] | f.header[5] << 8 | f.header[6] << 16) |
                   static_cast<std::uint32_t>(f.header[7]) << 24;
  for (std::size_t i = 0; i < 8; ++i) c.header_rest[i] = f.header[8 + i];
  c.screen_width = f.screen_width;
  c.screen_height = f.screen_height;
  c.window_visible = f.window_visible;
  c.image_extensions = f.image_extensions;
  c.sound_extensions = f.sound_extensions;
  c.frame_thread = f.frame_thread;
  c.debug_mode = f.debug_mode;
  c.sound_mode = f.sound_mode;
  c.resizable = f.resizable;
  c.window_frame = f.window_frame;
  c.unused60 = f.unused60;
  c.loose_first_developing = f.loose_first_developing;
  c.loose_first_packaged = f.loose_first_packaged;
  c.unused72 = f.unused72;
  c.title = f.title;
  const auto written = kivra::kbn::write_engine_config(c);
  // The written file may be shorter than the input, and the bytes after it are not compared. The
  // length test comes first and keeps std::equal from reading past data.
  check(written.size() <= size && std::equal(written.begin(), written.end(), data));
  return 0;
}
