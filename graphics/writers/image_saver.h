#pragma once
// Saving a picture as a file: encode in memory in the chosen format, then
// write the whole file under a temporary name in the same folder and rename
// it over the target, so a failed save leaves no partial file and keeps any
// earlier one. The status carries what the caller shows or reports:
//   a file that cannot be created    BMP/JPEG "File Create Error.",
//                                    PNG "[SavePNG] File Create Error.\r\n\r\n<name>",
//                                    WebP "[SaveWEBP] File Create Error.\r\n\r\n<name>";
//   the PNG encoder failing          report 100200;
//   the WebP encoder failing         "エンコードエラー." (and the save fails);
//   the JPEG encoder failing         a quiet failure.
#include <string>
#include <string_view>

#include "base/image_view.h"
#include "graphics/writers/save_rules.h"
#include "graphics/writers/save_status.h"

namespace kivra::writers {

// `host_path` is where the file goes; `cp932_name` is the script's name for
// it, used in the messages.
SaveStatus save_image(SaveFormat format, const ImageView& image, int quality,
                      const std::string& host_path, std::string_view cp932_name);

}  // namespace kivra::writers
