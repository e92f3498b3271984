#pragma once
// Message boxes through zenity (GTK), started with an argument vector and
// waited for. GTK draws Japanese text with the desktop's fonts, which SDL's
// own X11 box cannot be relied on to do, so the SDL backend asks zenity
// first and falls back to SDL_ShowMessageBox when zenity is missing or fails.
// Texts are shown without markup, so "<" or "&" in a message stay as they are.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"

namespace kivra::platform {

// The arguments after the program name (texts converted to UTF-8).
std::vector<std::string> zenity_arguments(const MessageBoxRequest& request);
// The answer from zenity's exit code and output; nullopt when zenity did not
// show the box (missing, refused an option, crashed): use another way.
std::optional<int> zenity_answer(const MessageBoxRequest& request, int exit_code, std::string_view output);
// The path of `program` when it is an executable file, searched in PATH
// when it has no "/".
std::optional<std::string> find_program(const std::string& program);

class ZenityMessageBoxes {
public:
  explicit ZenityMessageBoxes(std::string program = "zenity") : program_(std::move(program)) {}
  bool available() const { return find_program(program_).has_value(); }
  // Blocks until the box is answered; nullopt when zenity could not show it.
  std::optional<int> try_show(const MessageBoxRequest& request) const;

private:
  std::string program_;
};

}  // namespace kivra::platform
