/*
 * Copies the loader's part of the derived game settings and adds the embedded-pack flag, which
 * comes from the caller, not from the configuration.
 */
#include "engine/config/loader_settings.h"

namespace kivra::config {

LoaderSettings loader_settings_for(const GameSettings& game, bool embedded_pack) {
  LoaderSettings s;
  s.extensions.image = game.image_extensions;
  s.extensions.sound = game.sound_extensions;
  s.loose_first_developing = game.loose_first_developing;
  s.loose_first_packaged = game.loose_first_packaged;
  s.embedded_pack = embedded_pack;
  return s;
}

}  // namespace kivra::config
