#pragma once
// Finding the layer a file command saves: the name (and number) resolved
// against the scripts' current layer path on the layer tree, and the
// layer's pixels as drawn (with its tone and saturation filters applied).
#include <cstdint>
#include <optional>
#include <string_view>

#include "files/file_commands.h"
#include "graphics/layers/layer_tree.h"

namespace kivra::files {

LayerImage find_layer_image(graphics::LayerTree& tree, std::string_view current_layer_path,
                            std::string_view name, std::optional<std::int64_t> number);

// The picture a layer record draws; not usable when it holds no pixels.
ImageView image_of(const graphics::LayerRecord& record);

}  // namespace kivra::files
