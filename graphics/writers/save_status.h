#pragma once
// What an image save tells its caller: success, a plain message box (text
// already in code page 932, the file name filled in), a fatal report by
// message number, or a quiet failure whose text is for the log. Writers
// never show or report anything themselves.
#include <cstdint>
#include <string>
#include <string_view>

namespace kivra::writers {

inline constexpr int kMsgPngWriterFailed = 100200;  // the PNG encoder failed inside

// Box texts (UTF-8 here; the status holds them converted). "%s" is the file name.
inline constexpr std::string_view kBoxFileCreateError = "File Create Error.";
inline constexpr std::string_view kBoxPngCreateError = "[SavePNG] File Create Error.\r\n\r\n%s";
inline constexpr std::string_view kBoxWebpCreateError = "[SaveWEBP] File Create Error.\r\n\r\n%s";
inline constexpr std::string_view kBoxEncodeError = "エンコードエラー.";

struct SaveStatus {
  enum class Kind : std::uint8_t { ok, box, report, quiet };
  Kind kind = Kind::ok;
  int number = 0;    // report: the message number (fatal, no script position)
  std::string text;  // box: code page 932 text to show; quiet: why, for the log

  bool ok() const { return kind == Kind::ok; }
  // `utf8_text` converted to code page 932 with "%s" replaced by the name.
  static SaveStatus box(std::string_view utf8_text, std::string_view cp932_name = {});
  static SaveStatus report(int number);
  static SaveStatus quiet(std::string_view why);
};

}  // namespace kivra::writers
