/*
 * Turns the bytes of the compiled engine configuration into checked settings. The parser copies
 * the fields in file order and judges nothing but the fixed length; the derivation tests the
 * values one after another and stops at the first refusal. Both hand back either a value or an
 * error, and the reading function chains them and turns whichever error came out into one fatal
 * report.
 */
#include "engine/config/engine_config_file.h"

#include <algorithm>

#include "base/byte_cursor.h"
#include "engine/config/config_messages.h"

namespace kivra::config {
namespace {

ConfigError damaged(std::string fault) { return {kMsgCompiledFileDamaged, std::move(fault)}; }

// Bits above the low byte are ignored: 0x80 is on, 0x100 is off.
bool low_byte_set(std::uint32_t v) { return (v & 0xFFu) != 0; }

}  // namespace

ParsedEngineConfig parse_engine_config_file(std::span<const std::uint8_t> bytes) {
  ParsedEngineConfig result;
  // Checked first so that the fixed reads below stay inside the span: 16 header bytes, three
  // 4-byte values, 8 + 4 extension bytes, nine 4-byte values and the 2-byte length make 78.
  if (bytes.size() < kEngineConfigFixedSize) {
    result.error = damaged("shorter than its fixed fields");
    return result;
  }
  ByteCursor c(bytes);
  EngineConfigFile f;
  auto copy = [&c](auto& array) {
    auto span = c.take(array.size());
    std::copy(span.begin(), span.end(), array.begin());
  };
  copy(f.header);
  f.screen_width = c.u32();
  f.screen_height = c.u32();
  f.window_visible = c.u32();
  copy(f.image_extensions);
  copy(f.sound_extensions);
  // The list follows the file order, offsets 40 to 72. The two unused fields must stay in it, or
  // the fields after them would be read four bytes early.
  for (std::uint32_t* field : {&f.frame_thread, &f.debug_mode, &f.sound_mode, &f.resizable, &f.window_frame,
                               &f.unused60, &f.loose_first_developing, &f.loose_first_packaged, &f.unused72})
    *field = c.u32();
  f.title_length = c.u16();
  // title_length keeps the claimed count: a claim of 20 with 5 bytes left gives a 5-byte title,
  // and derive_game_settings refuses the mismatch.
  f.title = c.text(std::min<std::size_t>(f.title_length, c.remaining()));
  result.file = std::move(f);
  return result;
}

// The first size not below the extent wins: 1024 stays 1024, 1025 gives 2048.
int texture_extent_for(int extent) {
  for (int size : {256, 512, 1024, 2048})
    if (size >= extent) return size;
  return 4096;
}

DerivedGameSettings derive_game_settings(const EngineConfigFile& f, DesktopSize desktop) {
  DerivedGameSettings result;
  GameSettings g;
  std::copy_n(f.image_extensions.begin(), g.image_extensions.size(), g.image_extensions.begin());
  std::copy_n(f.sound_extensions.begin(), g.sound_extensions.size(), g.sound_extensions.begin());
  // Both must be zero: 0 x 600 goes on to the range test and is refused.
  if (f.screen_width == 0 && f.screen_height == 0) {
    g.screen_width = desktop.width;
    g.screen_height = desktop.height;
  } else if (f.screen_width < 128 || f.screen_width > 8192 || f.screen_height < 16 || f.screen_height > 8192) {
    result.error = {kMsgValueRefused, {}};
    return result;
  } else {
    g.screen_width = static_cast<int>(f.screen_width);
    g.screen_height = static_cast<int>(f.screen_height);
  }
  g.visible_at_start = low_byte_set(f.window_visible);
  // Tested before the damage check, so a claim of 200 bytes in a truncated file is reported as too
  // long.
  if (f.title_length > kMaxTitleBytes) {
    result.error = {kMsgTitleTooLong, {}};
    return result;
  }
  if (f.title.size() != f.title_length) {
    result.error = damaged("the window title runs past the end of the file");
    return result;
  }
  g.title = f.title.empty() ? " " : f.title;
  // The whole 32-bit value counts here, unlike the switches: 0x100 is refused.
  if (f.frame_thread > 1) {
    result.error = {kMsgValueRefused, {}};
    return result;
  }
  g.threaded_frames = f.frame_thread == 1;
  g.debug_mode = low_byte_set(f.debug_mode);
  g.sound_mode = static_cast<std::uint8_t>(f.sound_mode & 0xFFu);
  g.resizable = low_byte_set(f.resizable);
  g.window_frame = low_byte_set(f.window_frame);
  g.loose_first_developing = low_byte_set(f.loose_first_developing);
  g.loose_first_packaged = low_byte_set(f.loose_first_packaged);
  g.texture_width = texture_extent_for(g.screen_width);
  g.texture_height = texture_extent_for(g.screen_height);
  result.settings = std::move(g);
  return result;
}

std::optional<GameSettings> read_engine_configuration(const ConfigFileSource& source, DesktopSize desktop,
                                                      Reporter& reporter) {
  auto bytes = source(kEngineConfigFileName);
  if (!bytes) return std::nullopt;
  ConfigError error;
  auto parsed = parse_engine_config_file(*bytes);
  if (parsed.file) {
    auto derived = derive_game_settings(*parsed.file, desktop);
    if (derived.settings) return derived.settings;
    error = derived.error;
  } else {
    error = parsed.error;
  }
  if (error.number == kMsgCompiledFileDamaged)
    reporter.error(error.number, true, {std::string(kEngineConfigFileName), error.fault});
  else
    reporter.error(error.number, true, {});
  return std::nullopt;
}

}  // namespace kivra::config
