#pragma once
// The choices a save command makes before writing: the format from its four
// format arguments (last present one wins), the quality each format takes
// (clamped, with its default when absent), the file name extension appended
// to the path itself, and the trailing "\" of a folder text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivra::writers {

enum class SaveFormat : std::uint8_t { bmp, png, jpeg, webp };

// The format arguments as the script gave them (absent: not supplied).
struct FormatArguments {
  std::optional<std::int64_t> bmp;   // 1: BMP, any other value: PNG
  std::optional<std::int64_t> png;   // 1: PNG
  std::optional<std::int64_t> jpeg;  // 1: JPEG
  std::optional<std::int64_t> webp;  // 1: WebP
};

// Starts as PNG; the arguments are taken in the order BMP, PNG, JPEG, WebP.
SaveFormat choose_format(const FormatArguments& args);

// WebP quality that means lossless.
inline constexpr int kWebpLossless = 101;

// PNG: compression level 0..9 (5); JPEG: 1..100 (90); WebP: 0..100 lossy,
// 101 lossless (90). BMP takes none (0).
int quality_for(SaveFormat format, std::optional<std::int64_t> quality);

// ".bmp", ".png", ".jpg", ".webp".
std::string_view extension_of(SaveFormat format);
// Appends the extension unless the path already ends with it in any letter
// case; true when it appended.
bool append_extension(std::string& path, SaveFormat format);

// The folder text with a "\" appended unless its last character is one
// (a double-byte character counts as one, so its trail byte 0x5C is not).
std::string with_trailing_separator(std::string_view cp932_folder);

}  // namespace kivra::writers
