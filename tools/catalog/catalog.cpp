/*
 * Turns five line-based texts into one Catalog and looks up commands, arguments and system
 * variables in it by name. Each parser gets its entries from lines_of(), which drops blank and
 * comment lines but remembers line numbers, and reports a malformed entry through fail(), which
 * throws. The parsers fill the same Catalog in a fixed order, because variable names are partly
 * built from key names. Lookups are linear scans in which the first match wins.
 */
#include "tools/catalog/catalog.h"

#include <charconv>
#include <map>
#include <sstream>

namespace kivra::catalog {
namespace {

struct Line {
  int number;
  std::string text;
};

// Non-comment, non-empty lines; a line starting with white space is joined
// to the one before (continuation) when `join` is set.
std::vector<Line> lines_of(std::string_view text, bool join) {
  std::vector<Line> out;
  int n = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    // Skipped lines are counted too, so an error names the line as an editor shows it. A joined
    // entry keeps the number of its first line.
    ++n;
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    // Skipped lines do not end an entry, so a comment may stand between a command and its
    // continuation. An indented line with no entry before it starts one.
    if (join && first > 0 && !out.empty()) {
      out.back().text += ' ';
      out.back().text += line.substr(first);
    } else {
      out.push_back({n, line});
    }
    if (end == text.size()) break;
  }
  return out;
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

[[noreturn]] void fail(std::string_view file, int line, const std::string& what) {
  throw CatalogError(std::string(file) + ":" + std::to_string(line) + ": " + what);
}

// The whole string has to be one decimal number: "12x", "+5", an empty string and a value too
// large for long all fail.
long to_number(std::string_view s, std::string_view file, int line) {
  long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) fail(file, line, "not a number: " + std::string(s));
  return v;
}

// Empty parts are kept, so "a::b" gives three parts and an empty string gives one. Callers can
// therefore read element 0 without checking the size.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

void parse_commands(std::string_view text, Catalog& cat) {
  constexpr std::string_view file = "commands.txt";
  for (const Line& line : lines_of(text, true)) {
    auto w = words(line.text);
    long slot = to_number(w[0], file, line.number);
    // The position in cat.commands is the slot number, so a gap, a repeat or a swapped line would
    // shift the commands after it.
    if (slot != static_cast<long>(cat.commands.size()))
      fail(file, line.number, "slots must be listed in order from 0");
    if (w.size() < 2) fail(file, line.number, "missing command name");
    CommandSpec cmd;
    // An unused slot still takes its place in the table, and command_number() does not find its
    // made-up name.
    if (w[1] == "-") {
      cmd.name = "unbound" + std::to_string(slot);
      cmd.bound = false;
      cat.commands.push_back(cmd);
      continue;
    }
    cmd.name = w[1];
    std::map<long, ArgSpec> args;
    for (std::size_t i = 2; i < w.size(); ++i) {
      // An argument reads NUMBERS:NAME:KIND with an optional :CHECK, where NUMBERS is one number
      // or a range such as 4-5.
      auto parts = split(w[i], ':');
      if (parts.size() < 3 || parts.size() > 4) fail(file, line.number, "bad argument " + w[i]);
      ArgSpec spec;
      if (parts[2] == "int") spec.kind = kKindInt;
      else if (parts[2] == "text") spec.kind = kKindText;
      else if (parts[2] == "raw") spec.kind = kKindRaw;
      else if (parts[2] == "real") spec.kind = kKindInt, spec.real = true;
      else fail(file, line.number, "bad kind " + parts[2]);
      if (parts.size() == 4) spec.check = static_cast<std::uint8_t>(to_number(parts[3], file, line.number));
      auto range = split(parts[0], '-');
      long first = to_number(range[0], file, line.number);
      long last = range.size() > 1 ? to_number(range[1], file, line.number) : first;
      // With 254 as the highest number, args holds at most 255 entries.
      if (first < 0 || last < first || last > 254) fail(file, line.number, "bad argument number " + parts[0]);
      for (long n = first; n <= last; ++n) {
        ArgSpec a = spec;
        a.name = parts[1];
        // A # becomes the argument number, while a range without one counts from 1: "4-5:pos#:int"
        // gives pos4 and pos5, "4-5:pos:int" gives pos1 and pos2.
        if (auto hash = a.name.find('#'); hash != std::string::npos) a.name.replace(hash, 1, std::to_string(n));
        else if (range.size() > 1) a.name += std::to_string(n - first + 1);
        if (!args.emplace(n, a).second) fail(file, line.number, "argument number given twice");
      }
    }
    if (!args.empty()) {
      // args is indexed by argument number, so numbers the line leaves out get a placeholder: with
      // only 0 and 2 listed, entry 1 becomes an integer named "_1".
      cmd.args.resize(args.rbegin()->first + 1);
      for (std::size_t n = 0; n < cmd.args.size(); ++n) cmd.args[n] = {"_" + std::to_string(n), kKindInt, 0, false};
      for (auto& [n, a] : args) cmd.args[n] = a;
    }
    cat.commands.push_back(cmd);
  }
  if (cat.commands.size() != kCommandSlots) fail(file, 0, "expected 121 slots");
}

void parse_key_map(std::string_view text, Catalog& cat) {
  constexpr std::string_view file = "keymap.txt";
  for (const Line& line : lines_of(text, false)) {
    auto w = words(line.text);
    if (w.size() != 3) fail(file, line.number, "expected ENTRY KEY_INDEX NAME");
    long entry = to_number(w[0], file, line.number);
    long index = to_number(w[1], file, line.number);
    if (entry < 0 || entry > 255 || index < 0 || index > 255) fail(file, line.number, "out of range");
    // A repeated entry replaces the earlier one, and entries not listed keep index 0 and an empty
    // name.
    cat.key_map[entry] = static_cast<std::uint8_t>(index);
    cat.key_names[entry] = w[2];
  }
}

bool parse_type(const std::string& s, SystemVariable& v, std::string_view file, int line) {
  std::string base = s.substr(0, s.find('['));
  if (base == "int") v.type = kTypeInt;
  else if (base == "real") v.type = kTypeReal;
  else if (base == "text") v.type = kTypeText;
  else return false;
  std::size_t open = s.find('[');
  if (open != std::string::npos) {
    if (s.back() != ']') fail(file, line, "bad dimensions " + s);
    // For "int[2,3]" open is 3 and the cut takes 8 - 3 - 2 = 3 characters, "2,3", giving dims 2
    // and 3. Empty brackets fail in to_number().
    for (auto& d : split(s.substr(open + 1, s.size() - open - 2), ','))
      v.dims.push_back(static_cast<std::uint32_t>(to_number(d, file, line)));
  }
  return true;
}

void parse_variables(std::string_view text, Catalog& cat) {
  constexpr std::string_view file = "sysvars.txt";
  cat.variables.resize(kSystemVariables);
  // Numbers the text does not list stay plain integers named after themselves, such as sys007, so
  // the table has no holes.
  for (int n = 0; n < kSystemVariables; ++n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "sys%03d", n);
    cat.variables[n] = {static_cast<std::uint16_t>(n), kTypeInt, {}, buf};
  }
  for (const Line& line : lines_of(text, false)) {
    auto w = words(line.text);
    if (w.size() != 3) fail(file, line.number, "expected NUMBER TYPE NAME");
    auto range = split(w[0], '-');
    long first = to_number(range[0], file, line.number);
    long last = range.size() > 1 ? to_number(range[1], file, line.number) : first;
    if (first < 0 || last < first || last >= kSystemVariables) fail(file, line.number, "bad number");
    for (long n = first; n <= last; ++n) {
      SystemVariable v;
      v.number = static_cast<std::uint16_t>(n);
      if (!parse_type(w[1], v, file, line.number)) fail(file, line.number, "bad type " + w[1]);
      v.name = w[2];
      if (auto at = v.name.find("{key}"); at != std::string::npos) {
        // The key entry counts from the start of the range: in 300-555, variable 365 takes the
        // name of entry 65, or the text "65" if that entry has no name.
        long entry = n - first;
        std::string key = entry < 256 && !cat.key_names[entry].empty() ? cat.key_names[entry]
                                                                       : std::to_string(entry);
        v.name.replace(at, 5, key);
      }
      cat.variables[n] = v;
    }
  }
}

std::string unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash before a character other than n or t yields that character, so a doubled one
    // gives a single backslash. A lone one at the end is kept.
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

void parse_messages(std::string_view text, Catalog& cat) {
  constexpr std::string_view file = "messages.txt";
  for (const Line& line : lines_of(text, false)) {
    // Only the first space separates, so further spaces belong to the text. An indented line
    // fails, because its number would be empty.
    std::size_t sp = line.text.find(' ');
    if (sp == std::string::npos) fail(file, line.number, "expected NUMBER TEXT");
    long n = to_number(std::string_view(line.text).substr(0, sp), file, line.number);
    cat.messages.push_back({static_cast<std::uint32_t>(n), unescape(line.text.substr(sp + 1))});
  }
}

void parse_errno(std::string_view text, Catalog& cat) {
  // Texts are identified by position alone, so the order of the lines matters and an empty text
  // cannot be written.
  for (const Line& line : lines_of(text, false)) cat.errno_texts.push_back(line.text);
  if (cat.errno_texts.size() != kErrnoTexts) fail("errno.txt", 0, "expected 37 texts");
}

}  // namespace

int Catalog::command_number(std::string_view name) const {
  for (std::size_t i = 0; i < commands.size(); ++i)
    if (commands[i].bound && commands[i].name == name) return static_cast<int>(i);
  return -1;
}

int Catalog::argument_number(int command, std::string_view name) const {
  if (command < 0 || command >= static_cast<int>(commands.size())) return -1;
  const auto& args = commands[command].args;
  for (std::size_t i = 0; i < args.size(); ++i)
    if (args[i].name == name) return static_cast<int>(i);
  return -1;
}

const SystemVariable* Catalog::variable(std::string_view name) const {
  // The pointer leads into this catalogue's own vector and lasts only as long as that vector is
  // neither changed nor destroyed.
  for (const auto& v : variables)
    if (v.name == name) return &v;
  return nullptr;
}

Catalog parse(const CatalogTexts& texts) {
  Catalog cat;
  parse_commands(texts.commands, cat);
  // Must run before parse_variables(), which reads key_names to fill in {key}.
  parse_key_map(texts.key_map, cat);
  parse_variables(texts.variables, cat);
  parse_messages(texts.messages, cat);
  parse_errno(texts.errno_texts, cat);
  return cat;
}

const Catalog& builtin() {
  // The first call parses, and C++ makes other threads wait for it. If parsing throws, the next
  // call tries again.
  static const Catalog cat = parse(builtin_texts());
  return cat;
}

}  // namespace kivra::catalog
