/*
 * Converts a UTF-8 template to code page 932 and fills one mark: the first "%s", or "%d" when
 * there is no "%s".
 */
#include "resources/notices.h"

#include "base/cp932.h"

namespace kivra {

std::string notice_text(std::string_view utf8_template, std::string_view cp932_arg) {
  std::string out = cp932::from_utf8_lossy(utf8_template);
  for (std::string_view mark : {"%s", "%d"}) {
    auto at = out.find(mark);
    if (at != std::string::npos) {
      out.replace(at, 2, cp932_arg);
      break;
    }
  }
  return out;
}

}  // namespace kivra
