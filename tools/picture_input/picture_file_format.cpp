/*
 * Tells a picture's format from the text after the last dot of its path, without opening the file.
 */
#include "tools/picture_input/picture_file_format.h"

#include <cctype>
#include <string>

namespace kivra::picture_input {

using decoders::ImageFormat;

ImageFormat picture_file_format(std::string_view path) {
  // The whole path is searched: "a.b/pic" gives the ending "b/pic", which matches nothing.
  auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return ImageFormat::none;
  std::string ext(path.substr(dot + 1));
  // tolower is undefined for negative values, hence the unsigned char step.
  for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (ext == "bmp") return ImageFormat::bmp;
  if (ext == "png") return ImageFormat::png;
  if (ext == "jpg" || ext == "jpeg") return ImageFormat::jpeg;
  if (ext == "gif") return ImageFormat::gif;
  if (ext == "kcg") return ImageFormat::kcg;
  if (ext == "webp") return ImageFormat::webp;
  return ImageFormat::none;
}

}  // namespace kivra::picture_input
