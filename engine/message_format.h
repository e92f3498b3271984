#pragma once
// The one formatter for message texts. Texts may come from game data, so they
// are never handed to printf: each placeholder (%d %i %u %x %X %s %c, with
// flags, width and precision, and %%) takes the next typed argument, a
// placeholder without an argument stays as text, and a kind mismatch still
// formats safely (a number for %s prints in decimal, a text for %d prints as
// text). Bytes are code page 932 and pass through untouched.
#include <span>
#include <string>
#include <string_view>

#include "base/report.h"

namespace kivra::engine {

std::string format_message(std::string_view format, std::span<const ReportArg> args);

// Cuts text to at most max_bytes without splitting a double-byte character.
std::string cut_text(std::string_view text, std::size_t max_bytes);

}  // namespace kivra::engine
