#include "text/font_list.h"

#include <optional>

#include "base/cp932.h"

namespace kivra::text {

std::string default_face_aliases() {
  return "ＭＳ ゴシック=IPAGothic;ＭＳ Ｐゴシック=IPAPGothic;ＭＳ 明朝=IPAMincho;ＭＳ Ｐ明朝=IPAPMincho;"
         "標準ゴシック=IPAGothic;標準明朝=IPAMincho";
}

std::vector<FaceAlias> parse_face_aliases(std::string_view text, std::vector<std::string>& problems) {
  std::vector<FaceAlias> out;
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view pair = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    std::optional<std::string> face;
    if (eq != std::string_view::npos && eq > 0 && eq + 1 < pair.size()) face = cp932::from_utf8(pair.substr(0, eq));
    if (!face) {
      problems.push_back("font alias \"" + std::string(pair) + "\" is not face=family");
      continue;
    }
    out.push_back({*face, std::string(pair.substr(eq + 1))});
  }
  return out;
}

FontList FontList::build(FontEnumerator& enumerator, const std::vector<FaceAlias>& aliases) {
  FontList list(enumerator.fonts());
  const std::size_t enumerated = list.entries_.size();
  for (const FaceAlias& alias : aliases) {
    if (list.find(alias.face) >= 0) continue;
    const std::string family_cp932 = cp932::from_utf8(alias.family).value_or(alias.family);
    for (std::size_t i = 0; i < enumerated; ++i) {
      if (list.entries_[i].face != family_cp932) continue;
      FontEntry e = list.entries_[i];
      e.face = alias.face;
      list.entries_.push_back(std::move(e));
      list.aliases_resolved_ = true;
      break;
    }
  }
  return list;
}

std::int64_t FontList::find(std::string_view face) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].face == face) return static_cast<std::int64_t>(i);
  return -1;
}

std::int64_t FontList::default_font() const {
  static constexpr const char* chain[] = {"ＭＳ ゴシック", "標準ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "標準明朝"};
  for (const char* utf8 : chain) {
    const std::int64_t i = find(cp932::from_utf8(utf8).value_or(""));
    if (i >= 0) return i;
  }
  return 0;
}

}  // namespace kivra::text
