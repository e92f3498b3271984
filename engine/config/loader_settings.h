#pragma once
// The loader's share of the engine configuration: the image and sound
// extension preference lists and the two loose-files-first options of
// kvbin\kvcfg.kbn, with the run's appended-pack flag (a one-file game reads
// its pack only, whatever the options say).
#include "engine/config/engine_config_file.h"
#include "resources/loader.h"

namespace kivra::config {

LoaderSettings loader_settings_for(const GameSettings& game, bool embedded_pack);

}  // namespace kivra::config
