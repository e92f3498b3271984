#pragma once
// Button labels written with the Windows access-key marker ("終了(&X)",
// "&&" for a literal "&") in the form GTK's underline labels take
// ("終了(_X)"), so the key is underlined and Alt+key presses the button;
// a "_" of the label stays a literal underscore.
#include <string>
#include <string_view>

namespace kivra::platform {

std::string gtk_access_key_label(std::string_view label);

}  // namespace kivra::platform
