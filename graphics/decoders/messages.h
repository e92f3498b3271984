#pragma once
// Message numbers and plain message-box texts that the image decoders hand
// back in their status; the loader turns them into reports and boxes.
#include <string_view>

namespace kivra::decoders {

inline constexpr int kMsgAllocationFailed = 104030;  // no memory (with the file name)
inline constexpr int kMsgNotBitmap = 100070;         // not a usable bitmap
inline constexpr int kMsgBadPixelOffset = 100080;    // bitmap pixel offset of 10 or less
inline constexpr int kMsgCompressedBitmap = 100090;  // run-length bitmap (no script position)
inline constexpr int kMsgImageTooLarge = 100091;     // size outside 1..8192
inline constexpr int kMsgTopDownBitmap = 100092;     // negative bitmap height
inline constexpr int kMsgPngUnreadable = 100200;     // PNG header could not be read
inline constexpr int kMsgPsdRefused = 100220;        // .psd files are not loaded

// Box texts (UTF-8 here; the loader converts them to CP932 for display).
inline constexpr std::string_view kBoxFileCheckError = "File Check Error.";
inline constexpr std::string_view kBoxUncompressPart1 = "Uncompress Status Error 1.";
inline constexpr std::string_view kBoxUncompressPart2 = "Uncompress Status Error 2.";
inline constexpr std::string_view kBoxWebpUnsupported = "WebP の読込に対応していません。";

}  // namespace kivra::decoders
