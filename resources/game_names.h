#pragma once
// Game file names as the engine compares them: relative paths in code page
// 932 with "\" separators and ASCII letters folded to lower case outside
// double-byte characters (a trail byte such as 0x5C or 0x41 is never touched).
// Also the kind code of a file by its extension.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kivra {

// Longest game file name the loader accepts, in bytes.
inline constexpr std::size_t kMaxGameNameBytes = 260;
// Largest game file, loose or packed: one of 2 GiB or more is never loaded
// whole (its size would not fit the engine's 32-bit sizes).
inline constexpr std::uint64_t kMaxGameFileBytes = 0x7FFFFFFF;

// Kind codes of game files (pack entries and loose files).
enum class FileKind : std::uint8_t {
  other = 0, bmp = 1, png = 2, jpg = 3, gif = 4, wav = 5, ogg = 6,
  psd = 7, kcg = 8, psb = 9, webp = 10,
};

// Lower-cases ASCII letters outside double-byte characters and turns "/"
// into "\" (also outside them).
std::string normalise_name(std::string_view name);

// Equality and prefix tests under the same folding (separators are compared
// as they are).
bool names_equal(std::string_view a, std::string_view b);
// a < b under the folding, bytewise unsigned.
bool name_less(std::string_view a, std::string_view b);
// Whether name starts with the first max_chars characters of prefix (a
// double-byte character counts as one).
bool name_starts_with(std::string_view name, std::string_view prefix, std::size_t max_chars);

// Kind of a file by the end of its name: .bmp .png .jpg .gif .psd .kcg .psb
// .webp .wav .ogg, case-insensitive; anything else is other.
FileKind kind_from_name(std::string_view name);

}  // namespace kivra
