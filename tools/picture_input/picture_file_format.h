#pragma once
// The picture formats the conversion tools take as input, told by the file
// name's ending (any case): .bmp .png .jpg/.jpeg .gif .kcg .webp.
#include <string_view>

#include "graphics/decoders/image_format.h"

namespace kivra::picture_input {

// ImageFormat::none for any other ending or a name without one.
decoders::ImageFormat picture_file_format(std::string_view path);

}  // namespace kivra::picture_input
