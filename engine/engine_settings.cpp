#include "engine/engine_settings.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <numeric>

#include "base/default_keys.h"
#include "base/pack_defaults.h"
#include "base/hashes.h"
#include "text/font_list.h"

namespace kivra::engine {
namespace {

// Returns a view into the caller's text, which must outlive it. Stripping '\r' lets files with
// CRLF line ends parse like those with LF.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::optional<bool> parse_bool(std::string_view v) {
  if (v == "1" || v == "true" || v == "on" || v == "yes") return true;
  if (v == "0" || v == "false" || v == "off" || v == "no") return false;
  return std::nullopt;
}

// Takes one or two digits, with or without 0x, and further leading zeros. The whole text must be
// consumed and `out` is written only on success: "A7" gives 167, while "1A7" is 423 and fails the
// range test.
bool parse_hex_byte(std::string_view s, std::uint8_t& out) {
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  unsigned v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || p != s.data() + s.size() || v > 0xFF || s.empty()) return false;
  out = static_cast<std::uint8_t>(v);
  return true;
}

// Sixteen bytes as 32 hex digits, the first byte first.
std::optional<FrameArchiveMask> parse_mask(std::string_view v) {
  FrameArchiveMask out{};
  if (v.size() != 2 * out.size()) return std::nullopt;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char* first = v.data() + 2 * i;
    unsigned byte = 0;
    auto [p, ec] = std::from_chars(first, first + 2, byte, 16);
    // Both characters must be digits; a pair where parsing stops after the first rejects the whole
    // mask.
    if (ec != std::errc() || p != first + 2) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(byte);
  }
  return out;
}

// "03:A7 11:5C" or "03:A7,11:5C": pairs of hex bytes.
std::optional<std::vector<std::pair<std::uint8_t, std::uint8_t>>> parse_swaps(std::string_view v) {
  // An empty value yields an empty list rather than a failure, so a setting can remove the default
  // swaps altogether. One malformed pair discards the whole list.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
  std::size_t i = 0;
  while (i < v.size()) {
    while (i < v.size() && (v[i] == ' ' || v[i] == ',' || v[i] == '\t')) ++i;
    if (i >= v.size()) break;
    std::size_t j = i;
    while (j < v.size() && v[j] != ' ' && v[j] != ',' && v[j] != '\t') ++j;
    std::string_view item = v.substr(i, j - i);
    std::size_t colon = item.find(':');
    std::uint8_t a = 0, b = 0;
    if (colon == std::string_view::npos || !parse_hex_byte(item.substr(0, colon), a) ||
        !parse_hex_byte(item.substr(colon + 1), b))
      return std::nullopt;
    out.emplace_back(a, b);
    i = j;
  }
  return out;
}

}  // namespace

EngineSettings::EngineSettings()
    : script_key_text(kDefaultScriptKeyText),
      pack_name_swaps(kDefaultPackNameSwaps.begin(), kDefaultPackNameSwaps.end()),
      pack_name_mask(kDefaultPackNameMask),
      font_aliases(text::default_face_aliases()) {}

bool apply_setting(EngineSettings& s, std::string_view key, std::string_view value, std::string& error) {
  key = trim(key);
  value = trim(value);
  auto bad = [&](const char* what) {
    error = "setting " + std::string(key) + ": " + what + " (\"" + std::string(value) + "\")";
    return false;
  };
  if (key == "script_key_text") {
    if (value.empty()) return bad("must not be empty");
    s.script_key_text = value;
  } else if (key == "pack_name_swaps") {
    auto swaps = parse_swaps(value);
    if (!swaps) return bad("expected pairs of hex bytes like 03:A7");
    s.pack_name_swaps = *swaps;
  } else if (key == "pack_name_mask") {
    unsigned v = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v, 16);
    if (ec != std::errc() || p != value.data() + value.size() || value.empty() || v > 0xFF)
      return bad("expected one hex byte like 5A");
    s.pack_name_mask = static_cast<std::uint8_t>(v);
  } else if (key == "frame_archive_mask") {
    auto mask = parse_mask(value);
    if (!mask) return bad("expected 32 hex digits (16 bytes)");
    s.frame_archive_mask = *mask;
  } else if (key == "pixel_routines") {
    if (value != "" && value != "scalar" && value != "sse2" && value != "avx2") {
      return bad("expected scalar, sse2 or avx2");
    }
    s.pixel_routines = value;
  } else if (key == "editor") {
    s.editor = value;
  } else if (key == "compile_command") {
    s.compile_command = value;
  } else if (key == "settings_tool") {
    s.settings_tool = value;
  } else if (key == "activate_running_instance") {
    auto b = parse_bool(value);
    if (!b) return bad("expected 0 or 1");
    s.activate_running_instance = *b;
  } else if (key == "debug_mode") {
    auto b = parse_bool(value);
    if (!b) return bad("expected 0 or 1");
    s.debug_mode = *b;
  } else if (key == "joystick_dead_zone") {
    int v = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec != std::errc() || p != value.data() + value.size() || value.empty() || v < 0 || v > 95)
      return bad("expected a percentage 0..95");
    s.joystick_dead_zone_percent = v;
  } else if (key == "vm_quick_forms") {
    auto b = parse_bool(value);
    if (!b) return bad("expected 0 or 1");
    s.vm_quick_forms = *b;
  } else if (key == "start_guard_timeout_ms") {
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec != std::errc() || p != value.data() + value.size() || value.empty() || v > 600000)
      return bad("expected milliseconds 0..600000");
    s.start_guard_timeout_ms = v;
  } else if (key == "lock_folder") {
    s.lock_folder = value;
  } else if (key == "save_maker") {
    s.save_maker = value;
  } else if (key == "save_game") {
    s.save_game = value;
  } else if (key == "font_aliases") {
    s.font_aliases = value;
  } else {
    error = "unknown setting \"" + std::string(key) + "\"";
    return false;
  }
  return true;
}

void load_settings_text(EngineSettings& s, std::string_view text, const std::string& source,
                        std::vector<std::string>& problems) {
  int number = 0;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    // Counted before blank and comment lines are skipped, so the number in a message matches the
    // line in an editor.
    ++number;
    std::string_view l = trim(line);
    if (l.empty() || l.front() == '#') continue;
    // Only the first '=' splits, so a value may contain more of them: "editor=ed --line={line}"
    // keeps "ed --line={line}" whole.
    std::size_t eq = l.find('=');
    std::string where = source + ":" + std::to_string(number) + ": ";
    if (eq == std::string_view::npos) {
      problems.push_back(where + "expected KEY=VALUE");
      continue;
    }
    std::string error;
    if (!apply_setting(s, l.substr(0, eq), l.substr(eq + 1), error)) problems.push_back(where + error);
  }
}

void load_settings_file(EngineSettings& s, const std::filesystem::path& file, std::vector<std::string>& problems) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Messages carry just the file name, without its folder.
  load_settings_text(s, text, file.filename().string(), problems);
}

std::array<std::uint8_t, 256> pack_name_permutation(const EngineSettings& s) {
  std::array<std::uint8_t, 256> t{};
  std::iota(t.begin(), t.end(), std::uint8_t{0});
  // Swaps act on positions, so order matters when they overlap: 01:02 then 02:03 gives t[1]=2,
  // t[2]=3, t[3]=1. Since entries are only exchanged, each byte value still occurs exactly once.
  for (auto [a, b] : s.pack_name_swaps) std::swap(t[a], t[b]);
  return t;
}

// Depends on the exact bytes of the text, so a change of case or an inner blank gives another key;
// blanks around the value were already trimmed by apply_setting().
std::uint32_t script_key(const EngineSettings& s) { return crc32(s.script_key_text); }

std::vector<std::string> expand_command(std::string_view templ,
                                        const std::vector<std::pair<std::string, std::string>>& values) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : templ) {
    if (c == '"') {
      // Quotes are dropped and may sit inside a word: a"b c"d becomes the single word ab cd.
      // Setting in_word here lets "" produce an empty argument.
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word
      // starts.
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  // Placeholders are filled after splitting, so a value with blanks or quotes
  // stays one argument.
  for (auto& w : words) {
    std::string out;
    for (std::size_t i = 0; i < w.size();) {
      bool done = false;
      if (w[i] == '{') {
        for (const auto& [name, value] : values) {
          std::string ph = "{" + name + "}";
          if (w.compare(i, ph.size(), ph) == 0) {
            out += value;
            i += ph.size();
            done = true;
            break;
          }
        }
      }
      if (!done) out += w[i++];
    }
    w = std::move(out);
  }
  return words;
}

}  // namespace kivra::engine
