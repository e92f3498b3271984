#pragma once
// The text value of an expression made only of text literals (and their
// concatenation), as a label argument written by the compiler is. Anything
// else - a variable, a number, an unknown token, a damaged token - gives
// nothing, so the caller leaves that label to be resolved when it runs.
// Used at load time, where no variable may be read and nothing reported.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kivra::compiled {

std::optional<std::string> constant_text_value(std::span<const std::uint8_t> expression);

}  // namespace kivra::compiled
