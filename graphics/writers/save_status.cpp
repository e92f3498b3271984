/*
 * Builds the failure statuses, each filling only the fields its kind uses.
 */
#include "graphics/writers/save_status.h"

#include "base/cp932.h"

namespace kivra::writers {

SaveStatus SaveStatus::box(std::string_view utf8_text, std::string_view cp932_name) {
  SaveStatus s;
  s.kind = Kind::box;
  // Converted before the name goes in, since the name is already code page 932 and must not be
  // converted again.
  std::string text = cp932::from_utf8_lossy(utf8_text);
  auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, cp932_name);
  s.text = std::move(text);
  return s;
}

SaveStatus SaveStatus::report(int number) {
  SaveStatus s;
  s.kind = Kind::report;
  s.number = number;
  return s;
}

SaveStatus SaveStatus::quiet(std::string_view why) {
  SaveStatus s;
  s.kind = Kind::quiet;
  s.text = std::string(why);
  return s;
}

}  // namespace kivra::writers
