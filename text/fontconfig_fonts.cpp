#include "text/fontconfig_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <cstdlib>
#include <string>

#include "base/cp932.h"

namespace kivra::text {
namespace {

struct Candidate {
  FontEntry entry;
  int weight_distance = 0;  // from regular weight: the regular face is the family's file
};

}  // namespace

std::vector<FontEntry> FontconfigFonts::fonts() {
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
  if (!config) return {};
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FAMILY, FC_SPACING, FC_LANG, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr),
      FcObjectSetDestroy);
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(
      FcFontList(config.get(), pattern.get(), objects.get()), FcFontSetDestroy);
  if (!set) return {};

  std::vector<Candidate> found;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
    int index = 0, spacing = FC_PROPORTIONAL, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
    FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    FcLangSet* langs = nullptr;
    const bool ja = FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch &&
                    FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
    FcChar8* family = nullptr;
    for (int n = 0; FcPatternGetString(p, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
      Candidate c;
      // Script texts are CP932; a family name CP932 cannot hold is kept as it is.
      const std::string utf8 = reinterpret_cast<const char*>(family);
      c.entry.face = cp932::from_utf8(utf8).value_or(utf8);
      c.entry.not_japanese = !ja;
      c.entry.pitch = spacing == FC_PROPORTIONAL ? pitch_variable
                      : (spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL) ? pitch_fixed
                                                                                              : pitch_other;
      c.entry.file = reinterpret_cast<const char*>(file);
      c.entry.file_index = index;
      c.weight_distance = std::abs(weight - FC_WEIGHT_REGULAR) + (slant != FC_SLANT_ROMAN ? 1000 : 0);
      found.push_back(std::move(c));
    }
  }
  // A stable order (fontconfig's follows its cache): by face name, and per
  // face the most regular file first.
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    if (a.entry.face != b.entry.face) return a.entry.face < b.entry.face;
    if (a.weight_distance != b.weight_distance) return a.weight_distance < b.weight_distance;
    return a.entry.file < b.entry.file;
  });
  std::vector<FontEntry> out;
  for (Candidate& c : found)
    if (out.empty() || out.back().face != c.entry.face) out.push_back(std::move(c.entry));
  return out;
}

}  // namespace kivra::text
