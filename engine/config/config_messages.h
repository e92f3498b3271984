#pragma once
// Message numbers and fixed texts of the three configuration files. The
// numbered messages go through the Reporter; the plain texts are shown by the
// caller in a box without a caption (UTF-8 here, converted to CP932 for the
// box). "Compiled file damaged" is the same engine-held message the compiled
// file readers use: the engine configuration is a compiled file too.
#include <string_view>

namespace kivra::config {

inline constexpr int kMsgFileMissing = 104060;
inline constexpr int kMsgTitleTooLong = 901000;     // window title over 128 bytes
inline constexpr int kMsgValueRefused = 901020;     // screen size or frame thread mode out of range
// Arguments: the file name (%s) and a short description of the fault (%s).
inline constexpr int kMsgCompiledFileDamaged = 901050;

inline constexpr std::string_view kEngineConfigFileName = "kvbin\\kvcfg.kbn";
inline constexpr std::string_view kUserSettingsFileName = "kvcfg.dat";
inline constexpr std::string_view kSaveLocationFileName = "kvsfs.dat";

inline constexpr std::string_view kUserSettingsUnreadableText =
    "設定データファイル [ kvcfg.dat ] を読み込めませんでした。";
inline constexpr std::string_view kUserSettingsUnwritableText =
    "設定データファイルに設定を保存できませんでした。\r\n\r\n"
    "[ kvcfg.dat ]ファイルが読み取り専用になっている可能性があります。";

}  // namespace kivra::config
