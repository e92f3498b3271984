#pragma once
// Host folders as scripts see them: code page 932, "\" between the parts
// and a trailing "\", so a script can append a file name. A path that does
// not convert gives the empty text rather than a text naming another place.
#include <string>
#include <string_view>

namespace kivra::vm::system {

std::string folder_text(std::string_view host_path);

}  // namespace kivra::vm::system
