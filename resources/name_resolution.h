#pragma once
// Turning a name a script or the engine asks for into the game file name the
// sources are searched by: "\" to "/", same-folder and parent-folder parts
// resolved (a ".." at the start does nothing), lower case outside double-byte
// characters, "\" separators, at most 260 bytes. And the extension
// preference lists that complete a name given without its extension.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivra {

// The prepared name, or nothing when it is longer than 260 bytes.
std::optional<std::string> prepare_game_name(std::string_view name);

// Kind classes of the resolver.
inline constexpr int kImageClass = 0;
inline constexpr int kSoundClass = 1;
inline constexpr int kAnyClass = 9;

// Preference lists as the engine configuration gives them: image codes
// 1 .png, 2 .bmp, 3 .jpg, 4 .gif, 5 .psb, 6 .webp; sound codes 1 .ogg,
// 2 .wav; any other code is an empty place.
struct ExtensionPreferences {
  std::array<std::uint8_t, 7> image{1, 2, 3, 4, 5, 6, 0};
  std::array<std::uint8_t, 2> sound{1, 2};
};

// Whether the name already ends in an extension of its class (.psd and .kcg
// never count: such images travel under a listed extension).
bool has_class_extension(std::string_view name, int kind_class);

// The extensions to try, in order, for a name of that class without one.
std::vector<std::string_view> fallback_extensions(const ExtensionPreferences& prefs,
                                                  int kind_class);

}  // namespace kivra
