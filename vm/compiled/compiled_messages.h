#pragma once
// Message numbers raised while the compiled files are read, and the report
// of a damaged file. "Compiled file damaged" is held by the engine (its text
// never comes from kve.kbn, which may itself be the damaged file).
#include <cstdint>
#include <string>
#include <string_view>

#include "base/report.h"

namespace kivra::compiled {

inline constexpr int kMsgNoMemory = 100010;
inline constexpr int kMsgFileMissing = 104060;
inline constexpr int kMsgWrongFormat = 105000;        // kvt.kbn format number is not 555
inline constexpr int kMsgLabelNotFound = 108180;       // also: no "SYSTEM_START" label
inline constexpr int kMsgVariableOutsideTable = 900070;
inline constexpr int kMsgFileNumberOutsideList = 901030;
// Engine-held: a compiled file is truncated, its sizes or counts disagree, or
// a value lies outside what the engine can hold. Arguments: the file name
// (%s) and a short description of the fault (%s).
inline constexpr int kMsgCompiledFileDamaged = 901050;
// The built-in text (UTF-8 here; the engine converts it to CP932).
inline constexpr std::string_view kCompiledFileDamagedText =
    "[%s]ファイルが\n壊れています。\n\n%s";

// Names of the compiled files as the loader is asked for them.
inline constexpr std::string_view kMessageFileName = "kvbin\\kve.kbn";
inline constexpr std::string_view kCommandFileName = "kvbin\\kvc.kbn";
inline constexpr std::string_view kScriptInfoFileName = "kvbin\\kvt.kbn";
inline constexpr std::string_view kScriptListFileName = "kvbin\\kvt_list.kbn";
inline constexpr std::string_view kVariableFileName = "kvbin\\kvv.kbn";
inline constexpr std::string_view kLabelFileName = "kvbin\\kvl.kbn";
// "kvbin\kvtNNNNN.kbn" for a file number (five digits, leading zeros).
std::string script_body_file_name(std::uint16_t file_number);

// Reports kMsgCompiledFileDamaged (fatal) for the named file.
void report_damaged(Reporter& reporter, std::string_view file_name, std::string_view fault);

}  // namespace kivra::compiled
