#pragma once
// Plain message-box texts of an E-mote load (UTF-8 here; shown in code
// page 932 with an empty caption).
#include <string_view>

namespace kivra::emote {

inline constexpr std::string_view kBoxAlreadyLoaded = "EmotePlayerがすでに読み込まれています.";
inline constexpr std::string_view kBoxLoadFailed = "EmotePlayer読み込みに失敗しました.";
inline constexpr std::string_view kBoxTooManyPlayers = "EmotePlayer最大読込数をオーバーしました.";
// Followed by the file name.
inline constexpr std::string_view kBoxEmoteFailedPrefix = "E-mote 読込に失敗しました. = ";

}  // namespace kivra::emote
