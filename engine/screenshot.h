#pragma once
// Writes a BGRA pixel buffer (rows top to bottom, no padding) as an opaque
// RGB PNG file: the --screenshot output of a run. It goes through the image
// saver, so the file appears whole under its name or not at all.
#include <cstdint>
#include <filesystem>
#include <span>

namespace kivra::engine {

bool write_png_bgra(const std::filesystem::path& file, std::span<const std::uint8_t> pixels, int width, int height);

}  // namespace kivra::engine
