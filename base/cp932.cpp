/*
 * Steps through CP932 text by whole characters and converts it to and from UTF-8 with iconv.
 * Counting and slash replacement advance by char_bytes, so a trail byte is not mistaken for a
 * character of its own. The public converters all go through convert, which opens and closes its
 * own iconv descriptor on each call and either refuses at the first bad character or puts '?' in
 * its place.
 */
#include "base/cp932.h"

#include <cerrno>
#include <iconv.h>

namespace kivra::cp932 {

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += char_bytes(s, i)) ++n;
  return n;
}

namespace {

// One conversion with iconv; lossy replaces each unconvertible character
// (one character of the source) with '?'.
std::optional<std::string> convert(const char* to, const char* from, std::string_view in,
                                   bool lossy, bool source_is_cp932) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  bool ok = true;
  while (src_left > 0) {
    std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    if (r != static_cast<std::size_t>(-1)) break;
    // The output buffer is full: iconv has already advanced src and dst, so the loop resumes
    // there. resize may move the bytes, hence dst is rebuilt from the count written.
    if (errno == E2BIG) {
      std::size_t used = out.size() - dst_left;
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dst_left = out.size() - used;
      continue;
    }
    if (!lossy) {
      ok = false;
      break;
    }
    // Skip one source character and put '?' in its place.
    std::size_t skip = 1;
    if (source_is_cp932) {
      if (is_lead_byte(static_cast<std::uint8_t>(*src)) && src_left >= 2) skip = 2;
    } else {
      auto b = static_cast<std::uint8_t>(*src);
      // The first byte gives the UTF-8 length, so 0xE3 skips 3 bytes; the cap below keeps src_left
      // from wrapping on a cut-off sequence.
      skip = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (skip > src_left) skip = src_left;
    }
    src += skip;
    src_left -= skip;
    if (dst_left == 0) {
      std::size_t used = out.size();
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dst_left = out.size() - used;
    }
    *dst++ = '?';
    --dst_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace

// In the bytes 83 5C 5C the first 5C is a trail byte and is copied along with 83; only the second
// becomes '/'.
std::string forward_slashes(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    std::size_t n = char_bytes(t, i);
    if (n == 1 && t[i] == '\\')
      out += '/';
    else
      out.append(t.substr(i, n));
    i += n;
  }
  return out;
}

std::optional<std::string> to_utf8(std::string_view t) { return convert("UTF-8", "CP932", t, false, true); }
std::optional<std::string> from_utf8(std::string_view t) { return convert("CP932", "UTF-8", t, false, false); }
// With lossy set, convert yields nullopt only when iconv_open fails, and the input then comes back
// unchanged.
std::string to_utf8_lossy(std::string_view t) { return convert("UTF-8", "CP932", t, true, true).value_or(std::string(t)); }
std::string from_utf8_lossy(std::string_view t) { return convert("CP932", "UTF-8", t, true, false).value_or(std::string(t)); }

}  // namespace kivra::cp932
