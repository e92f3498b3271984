/*
 * Serialises configuration values field by field through ByteWriter. The order of the calls is the
 * file layout, so moving one shifts the fields after it.
 */
#include "tools/kbn/config_writers.h"

#include <stdexcept>

#include "base/byte_writer.h"

namespace kivra::kbn {

std::vector<std::uint8_t> write_engine_config(const EngineConfig& c) {
  // The length goes into a 16-bit field before the title, so 65535 bytes is the limit.
  if (c.title.size() > 0xFFFF) throw std::length_error("window title does not fit");
  ByteWriter w;
  w.u32(c.stamp.tag);
  w.u32(c.stamp.format);
  w.raw(c.header_rest);
  w.u32(c.screen_width);
  w.u32(c.screen_height);
  w.u32(c.window_visible);
  w.raw(c.image_extensions);
  w.raw(c.sound_extensions);
  for (std::uint32_t v : {c.frame_thread, c.debug_mode, c.sound_mode, c.resizable, c.window_frame, c.unused60,
                          c.loose_first_developing, c.loose_first_packaged, c.unused72})
    w.u32(v);
  w.u16(static_cast<std::uint16_t>(c.title.size()));
  w.raw(c.title);
  return w.take();
}

SettingsFields default_user_settings() {
  // Fields not named below stay 0.
  SettingsFields f{};
  f[kUserMovieRenderer] = 1;
  f[kUserAllowSse] = 1;
  f[kUserAllowSse2] = 1;
  f[kUserWorkerThreads] = 1;
  f[kUserFullScreenScaling] = 0;
  f[kUserDrawingMode] = 3;  // CPU drawing: works everywhere
  return f;
}

std::vector<std::uint8_t> write_settings_fields(const SettingsFields& fields) {
  ByteWriter w;
  for (auto v : fields) w.i32(v);
  return w.take();
}

std::vector<std::uint8_t> write_save_location(std::int32_t mode) {
  // The whole field array is written even though only one entry is set, so the size matches other
  // settings files.
  SettingsFields f{};
  f[kSaveLocationIndex] = mode;
  return write_settings_fields(f);
}

}  // namespace kivra::kbn
