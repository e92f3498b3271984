#include "engine/screenshot.h"

#include <cstddef>
#include <string>

#include "graphics/writers/image_saver.h"

namespace kivra::engine {
namespace {

// zlib's own default: a screenshot is written once, at the end of a run, so
// neither speed nor size matters much.
constexpr int kScreenshotPngLevel = 6;

}  // namespace

bool write_png_bgra(const std::filesystem::path& file, std::span<const std::uint8_t> pixels, int width, int height) {
  if (width <= 0 || height <= 0 ||
      pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return false;
  // The screen's alpha bytes carry no meaning: the picture is written opaque.
  const ImageView view{pixels.data(), width, height, static_cast<std::size_t>(width) * 4,
                       /*has_alpha=*/false};
  const std::string name = file.string();
  return writers::save_image(writers::SaveFormat::png, view, kScreenshotPngLevel, name, name).ok();
}

}  // namespace kivra::engine
