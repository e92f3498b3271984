#pragma once
// The fonts scripts can choose, listed once at start-up: each entry's face
// name (CP932, as scripts write it), whether it lacks Japanese, its pitch
// class and the file a glyph source reads. An enumerator supplies the
// system's fonts (fontconfig, or a fake in tests); the alias table then adds
// the face names games ask for, each standing for an installed family.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kivra::text {

enum PitchClass : std::uint8_t { pitch_fixed = 0, pitch_variable = 1, pitch_other = 255 };

struct FontEntry {
  std::string face;        // CP932
  bool not_japanese = false;
  std::uint8_t pitch = pitch_variable;
  std::string file;        // the font file (UTF-8 path); empty: none
  int file_index = 0;      // the face inside a collection file
};

class FontEnumerator {
public:
  virtual ~FontEnumerator() = default;
  // Every installed family under each of its names, in a stable order.
  virtual std::vector<FontEntry> fonts() = 0;
};

// One alias: the face name a game asks for (CP932) and the installed
// family (UTF-8 or CP932, as the enumerator names it) that stands for it.
struct FaceAlias {
  std::string face;
  std::string family;
};

// "face=family;face=family" in UTF-8; the default maps the usual Windows
// Japanese faces to the IPA fonts Debian installs.
std::string default_face_aliases();
// Parses the setting; malformed pairs are skipped and named in `problems`.
std::vector<FaceAlias> parse_face_aliases(std::string_view utf8_text, std::vector<std::string>& problems);

class FontList {
public:
  FontList() = default;
  explicit FontList(std::vector<FontEntry> entries) : entries_(std::move(entries)) {}
  // The enumerated fonts, then one entry per alias whose family is there
  // (an alias naming a face already listed adds nothing).
  static FontList build(FontEnumerator& enumerator, const std::vector<FaceAlias>& aliases);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const FontEntry& operator[](std::size_t i) const { return entries_[i]; }
  // The entry at an index, or null outside the list.
  const FontEntry* at(std::int64_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < entries_.size() ? &entries_[static_cast<std::size_t>(i)] : nullptr;
  }
  // The first entry with exactly this face name, or -1.
  std::int64_t find(std::string_view face) const;
  // The font every slot starts with: "ＭＳ ゴシック", else the first of
  // "標準ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "標準明朝", else 0.
  std::int64_t default_font() const;
  // Whether any alias found its family (false: Japanese faces are missing).
  bool aliases_resolved() const { return aliases_resolved_; }

private:
  std::vector<FontEntry> entries_;
  bool aliases_resolved_ = false;
};

}  // namespace kivra::text
