#include "text/freetype_source.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>

#include "base/cp932.h"

namespace kivra::text {

struct FreetypeSource::Face {
  FT_Face face = nullptr;
  int pixel_height = -1;  // the size last asked for
  int ascent = 0;         // baseline from the cell's top, at that size
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

namespace {

FT_Library lib(void* p) { return static_cast<FT_Library>(p); }

// Ink from a one-bit FreeType row (1 = ink) at column x of a cell row
// (0 = ink); bits that fall outside the cell are dropped.
void put_row(std::uint8_t* dst, int side, const std::uint8_t* src, int width, int x) {
  if (x >= 0 && x + width <= side) {
    const int shift = x & 7;
    std::uint8_t* d = dst + (x >> 3);
    const int bytes = (width + 7) / 8;
    for (int k = 0; k < bytes; ++k) {
      std::uint8_t b = src[k];
      if (k == bytes - 1 && (width & 7)) b &= static_cast<std::uint8_t>(0xFF00u >> (width & 7));
      if (!b) continue;
      d[k] &= static_cast<std::uint8_t>(~(b >> shift));
      if (shift) {
        const std::uint8_t spill = static_cast<std::uint8_t>(b << (8 - shift));
        if (spill) d[k + 1] &= static_cast<std::uint8_t>(~spill);
      }
    }
    return;
  }
  for (int i = 0; i < width; ++i) {
    const int cx = x + i;
    if (cx < 0 || cx >= side || !(src[i >> 3] & (0x80u >> (i & 7)))) continue;
    dst[cx >> 3] &= static_cast<std::uint8_t>(~(0x80u >> (cx & 7)));
  }
}

}  // namespace

char32_t unicode_of(std::string_view character) {
  const std::optional<std::string> utf8 = cp932::to_utf8(character);
  if (!utf8 || utf8->empty()) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8->data());
  const std::size_t n = utf8->size();
  if (s[0] < 0x80) return s[0];
  if ((s[0] & 0xE0) == 0xC0 && n >= 2) return (s[0] & 0x1Fu) << 6 | (s[1] & 0x3Fu);
  if ((s[0] & 0xF0) == 0xE0 && n >= 3) return (s[0] & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
  if ((s[0] & 0xF8) == 0xF0 && n >= 4)
    return (s[0] & 0x07u) << 18 | (s[1] & 0x3Fu) << 12 | (s[2] & 0x3Fu) << 6 | (s[3] & 0x3Fu);
  return 0;
}

FreetypeSource::FreetypeSource() {
  FT_Library l = nullptr;
  if (FT_Init_FreeType(&l) == 0) library_ = l;
}

FreetypeSource::~FreetypeSource() {
  faces_.clear();
  if (library_) FT_Done_FreeType(lib(library_));
}

FreetypeSource::Face* FreetypeSource::open(const FontEntry& entry) {
  const auto key = std::make_pair(entry.file, entry.file_index);
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second.get();
  auto f = std::make_unique<Face>();
  if (FT_New_Face(lib(library_), entry.file.c_str(), entry.file_index, &f->face) != 0) f->face = nullptr;
  // A file that does not open stays recorded as such: it is not retried per character.
  return faces_.emplace(key, std::move(f)).first->second.get();
}

void FreetypeSource::draw(const GlyphFace& gf, std::string_view character, CellBitmap& cell) {
  if (!library_ || !gf.entry || gf.entry->file.empty() || gf.pixel_height <= 0) return;
  Face* f = open(*gf.entry);
  if (!f || !f->face) return;
  FT_Face face = f->face;
  if (f->pixel_height != gf.pixel_height) {
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.height = static_cast<FT_Long>(gf.pixel_height) * 64;
    if (FT_Request_Size(face, &request) != 0) return;
    f->pixel_height = gf.pixel_height;
    // The baseline lies at the Windows ascent scaled to the cell height.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
      f->ascent = static_cast<int>((static_cast<long>(os2->usWinAscent) * gf.pixel_height +
                                    (os2->usWinAscent + os2->usWinDescent) / 2) /
                                   (os2->usWinAscent + os2->usWinDescent));
    else
      f->ascent = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
  }
  const char32_t code = unicode_of(character);
  if (code == 0) return;
  const FT_UInt glyph = FT_Get_Char_Index(face, code);
  if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_MONO) != 0) return;
  if (gf.bold) FT_GlyphSlot_Embolden(face->glyph);
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) return;
  const FT_Bitmap& bm = face->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.width == 0 || bm.rows == 0) return;
  const int side = cell.side();
  const int x = face->glyph->bitmap_left;
  const int top = f->ascent - face->glyph->bitmap_top;
  const int first = std::max(0, top), end = std::min(side, top + static_cast<int>(bm.rows));
  for (int y = first; y < end; ++y) {
    const std::uint8_t* src = bm.buffer + static_cast<std::ptrdiff_t>(y - top) * bm.pitch;
    put_row(cell.row(y), side, src, static_cast<int>(bm.width), x);
  }
  cell.touch(first, end);
}

}  // namespace kivra::text
