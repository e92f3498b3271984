#include "window/input_script.h"

#include <charconv>
#include <cstdint>
#include <sstream>

namespace kivra::window {
namespace {

using platform::Event;
using platform::EventType;

struct Named {
  const char* name;
  int key;
};
constexpr Named kKeyNames[] = {
    {"backspace", 8}, {"tab", 9},      {"return", 13},    {"enter", 13},   {"shift", 16},  {"control", 17},
    {"alt", 18},      {"pause", 19},   {"escape", 27},    {"space", 32},   {"pageup", 33}, {"pagedown", 34},
    {"end", 35},      {"home", 36},    {"left", 37},      {"up", 38},      {"right", 39},  {"down", 40},
    {"insert", 45},   {"delete", 46},  {"f1", 112},       {"f2", 113},     {"f3", 114},    {"f4", 115},
    {"f5", 116},      {"f6", 117},     {"f7", 118},       {"f8", 119},     {"f9", 120},    {"f10", 121},
    {"f11", 122},     {"f12", 123},    {"lshift", 160},   {"rshift", 161}, {"lcontrol", 162},
    {"rcontrol", 163}, {"lalt", 164},  {"ralt", 165},
};

struct Simple {
  const char* name;
  EventType type;
};
constexpr Simple kSimple[] = {
    {"focus_lost", EventType::focus_lost}, {"focus_gained", EventType::focus_gained},
    {"minimise", EventType::minimised},    {"maximise", EventType::maximised},
    {"restore", EventType::restored},      {"close", EventType::close_request},
    {"quit", EventType::quit},
};

bool number(std::string_view s, std::int64_t& out) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

std::vector<std::string_view> words(std::string_view line, std::size_t most) {
  std::vector<std::string_view> w;
  std::size_t i = 0;
  while (i < line.size()) {
    // A carriage return separates like a blank (a word never starts at one,
    // which would take no characters and never move on).
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    if (w.size() + 1 == most) {  // the last word takes the rest (a path)
      std::size_t end = line.find_last_not_of(" \t\r");
      w.push_back(line.substr(i, end + 1 - i));
      break;
    }
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    w.push_back(line.substr(i, j - i));
    i = j;
  }
  return w;
}


// WxHxBITS, optionally @HZ: 1280x720x32@60.
std::optional<platform::DisplayMode> display_mode_from_text(std::string_view text) {
  std::int64_t v[4] = {0, 0, 0, 0};
  const std::size_t at = text.find('@');
  std::string_view size = text.substr(0, at);
  for (int k = 0; k < 3; ++k) {
    const std::size_t x = k < 2 ? size.find('x') : std::string_view::npos;
    if (k < 2 && x == std::string_view::npos) return std::nullopt;
    if (!number(size.substr(0, x), v[k]) || v[k] < 1 || v[k] > 65535) return std::nullopt;
    size = x == std::string_view::npos ? std::string_view() : size.substr(x + 1);
  }
  if (at != std::string_view::npos && (!number(text.substr(at + 1), v[3]) || v[3] < 0 || v[3] > 1000)) return std::nullopt;
  return platform::DisplayMode{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                               static_cast<int>(v[3])};
}

// Undoes text_escaped; false for a backslash that escapes nothing known.
bool unescape(std::string_view in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    if (++i == in.size()) return false;
    switch (in[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 's': out += ' '; break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

int virtual_key_from_name(std::string_view name) {
  std::int64_t n = 0;
  if (number(name, n)) return n >= 1 && n <= 255 ? static_cast<int>(n) : 0;
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return 0;
  }
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const Named& k : kKeyNames)
    if (lower == k.name) return k.key;
  return 0;
}

InputScriptResult parse_input_script(std::string_view text) {
  InputScriptResult r;
  std::size_t line_no = 0;
  std::uint64_t last_turn = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++line_no;
    // A comment is a whole line (paths may hold '#').
    if (const std::size_t first = line.find_first_not_of(" \t"); first != std::string_view::npos && line[first] == '#')
      continue;
    auto fail = [&](const std::string& why) {
      r.error = "line " + std::to_string(line_no) + ": " + why;
      return r;
    };
    std::vector<std::string_view> w = words(line, 3);
    if (w.empty()) continue;
    std::int64_t turn = 0;
    if (!number(w[0], turn) || turn < 0) return fail("a turn number (0 for start-up) comes first");
    if (static_cast<std::uint64_t>(turn) < last_turn) return fail("turns must not go back");
    last_turn = static_cast<std::uint64_t>(turn);
    if (w.size() < 2) return fail("an event name follows the turn");
    const std::string_view kind = w[1];
    if (kind == "text") {
      r.script.turns[last_turn].dialog_answers.emplace_back(w.size() < 3 ? std::string() : std::string(w[2]));
      continue;
    }
    if (kind == "text_escaped") {
      std::string t;
      if (!unescape(w.size() < 3 ? std::string_view() : w[2], t)) return fail("text_escaped knows \\\\ \\n \\r \\t \\s");
      r.script.turns[last_turn].dialog_answers.emplace_back(std::move(t));
      continue;
    }
    if (kind == "cancel") {
      r.script.turns[last_turn].dialog_answers.emplace_back(std::nullopt);
      continue;
    }
    if (kind == "drop") {
      if (last_turn == 0) return fail("turn 0 (start-up) takes only answers");
      if (w.size() < 3 || w[2].empty()) return fail("drop needs a path");
      Event e;
      e.type = EventType::drop_file;
      e.text = std::string(w[2]);
      r.script.turns[last_turn].events.push_back(std::move(e));
      continue;
    }
    if (kind == "display_modes") {
      if (last_turn == 0) return fail("turn 0 (start-up) takes only answers");
      std::vector<platform::DisplayMode> modes;
      const std::vector<std::string_view> items = words(line, SIZE_MAX);
      for (std::size_t k = 2; k < items.size(); ++k) {
        const std::string_view item = items[k];
        const std::optional<platform::DisplayMode> m = display_mode_from_text(item);
        if (!m) return fail("\"" + std::string(item) + "\" is no display mode (WxHxBITS or WxHxBITS@HZ)");
        modes.push_back(*m);
      }
      r.script.turns[last_turn].display_modes = std::move(modes);
      continue;
    }
    w = words(line, 16);
    std::vector<std::int64_t> args;
    for (std::size_t k = 2; k < w.size(); ++k) {
      std::int64_t v = 0;
      if ((kind == "key_down" || kind == "key_up") && k == 2) {
        v = virtual_key_from_name(w[k]);
        if (v == 0) return fail("unknown key \"" + std::string(w[k]) + "\"");
      } else if (!number(w[k], v)) {
        return fail("\"" + std::string(w[k]) + "\" is not a number");
      }
      args.push_back(v);
    }
    if (last_turn == 0 && kind != "answer") return fail("turn 0 (start-up) takes only answers");
    auto need = [&](std::size_t n) { return args.size() == n; };
    InputScriptTurn& t = r.script.turns[last_turn];
    Event e;
    if (kind == "clock") {
      if (!need(1) || args[0] < 0 || args[0] > 0xFFFFFFFFll) return fail("clock needs one reading in milliseconds");
      t.clock_ms = static_cast<std::uint32_t>(args[0]);
      continue;
    } else if (kind == "refuse_display_mode") {
      if (args.size() > 1 || (!args.empty() && (args[0] < 1 || args[0] > 1000)))
        return fail("refuse_display_mode takes at most a count of refusals (1 to 1000)");
      t.display_mode_refusals += args.empty() ? 1 : static_cast<int>(args[0]);
      continue;
    } else if (kind == "answer") {
      // Boxes with their own buttons answer those buttons' ids.
      if (!need(1) || args[0] < 1 || args[0] > 0xFFFF)
        return fail("answer needs a box answer (1 OK, 2 cancel, 6 yes, 7 no, or a button's id)");
      t.box_answers.push_back(static_cast<int>(args[0]));
      continue;
    } else if (kind == "tray_menu") {
      if (!need(1) || args[0] < 0 || args[0] > 0xFFFFFFFFll) return fail("tray_menu needs an item id (0: no choice)");
      t.tray.push_back({platform::TrayEvent::Kind::chosen, static_cast<std::uint32_t>(args[0])});
      continue;
    } else if (kind == "tray_click") {
      if (!need(0)) return fail("tray_click takes nothing");
      t.tray.push_back({platform::TrayEvent::Kind::activated, 0});
      continue;
    } else if (kind == "key_down" || kind == "key_up") {
      if (!need(1)) return fail(std::string(kind) + " needs a key");
      e.type = kind == "key_down" ? EventType::key_down : EventType::key_up;
      e.key = static_cast<int>(args[0]);
    } else if (kind == "mouse_move") {
      if (!need(2)) return fail("mouse_move needs X Y");
      e.type = EventType::mouse_move;
      e.x = static_cast<int>(args[0]);
      e.y = static_cast<int>(args[1]);
    } else if (kind == "mouse_down" || kind == "mouse_up") {
      if (!need(3)) return fail(std::string(kind) + " needs BUTTON X Y");
      const std::int64_t b = args[0];
      if (b != 1 && b != 2 && b != 4 && b != 5 && b != 6) return fail("buttons are 1, 2, 4, 5 or 6");
      e.type = kind == "mouse_down" ? EventType::mouse_button_down : EventType::mouse_button_up;
      e.button = static_cast<int>(b);
      e.x = static_cast<int>(args[1]);
      e.y = static_cast<int>(args[2]);
    } else if (kind == "wheel") {
      if (!need(1) || args[0] == 0 || args[0] < -100 || args[0] > 100) return fail("wheel needs notches (-100..100, not 0)");
      e.type = EventType::mouse_wheel;
      e.wheel = static_cast<int>(args[0]) * 120;
    } else if (kind == "touch") {
      if (!need(0)) return fail("touch takes nothing");
      e.type = EventType::touch;
    } else if (kind == "resize") {
      if (!need(2) || args[0] < 1 || args[1] < 1 || args[0] > 8192 || args[1] > 8192)
        return fail("resize needs W H (1..8192)");
      e.type = EventType::resized;
      e.width = static_cast<int>(args[0]);
      e.height = static_cast<int>(args[1]);
    } else if (kind == "close") {
      if (args.size() > 1 || (!args.empty() && (args[0] < 0 || args[0] > 3)))
        return fail("close takes at most a window number (0 to 3)");
      e.type = EventType::close_request;
      e.window = args.empty() ? 0 : static_cast<std::uint32_t>(args[0]);
    } else {
      bool found = false;
      for (const Simple& s : kSimple)
        if (kind == s.name) {
          if (!need(0)) return fail(std::string(kind) + " takes nothing");
          e.type = s.type;
          found = true;
        }
      if (!found) return fail("unknown event \"" + std::string(kind) + "\"");
    }
    t.events.push_back(std::move(e));
  }
  return r;
}

std::string input_script_clock_line(std::uint64_t turn, std::uint32_t ms) {
  return std::to_string(turn) + " clock " + std::to_string(ms) + "\n";
}

std::string input_script_answer_line(std::uint64_t turn, int answer) {
  return std::to_string(turn) + " answer " + std::to_string(answer) + "\n";
}

std::string input_script_dialog_line(std::uint64_t turn, const std::optional<std::string>& text) {
  const std::string head = std::to_string(turn);
  if (!text) return head + " cancel\n";
  const std::string& t = *text;
  // A plain line loses the ends' blanks and cannot hold a line break.
  const bool plain = t.find_first_of("\r\n") == std::string::npos &&
                     (t.empty() || (t.front() != ' ' && t.front() != '\t' && t.back() != ' ' && t.back() != '\t'));
  if (plain) return head + " text " + t + "\n";
  std::string e;
  for (char c : t) {
    switch (c) {
      case '\\': e += "\\\\"; break;
      case '\n': e += "\\n"; break;
      case '\r': e += "\\r"; break;
      case '\t': e += "\\t"; break;
      case ' ': e += "\\s"; break;
      default: e += c;
    }
  }
  return head + " text_escaped " + e + "\n";
}

std::string input_script_line(std::uint64_t turn, const Event& e) {
  std::ostringstream o;
  o << turn << ' ';
  switch (e.type) {
    case EventType::key_down: o << "key_down " << e.key; break;
    case EventType::key_up: o << "key_up " << e.key; break;
    case EventType::mouse_move: o << "mouse_move " << e.x << ' ' << e.y; break;
    case EventType::mouse_button_down: o << "mouse_down " << e.button << ' ' << e.x << ' ' << e.y; break;
    case EventType::mouse_button_up: o << "mouse_up " << e.button << ' ' << e.x << ' ' << e.y; break;
    case EventType::mouse_wheel:
      if (e.wheel / 120 == 0) return {};
      o << "wheel " << e.wheel / 120;
      break;
    case EventType::touch: o << "touch"; break;
    case EventType::resized: o << "resize " << e.width << ' ' << e.height; break;
    case EventType::close_request:
      o << "close";
      if (e.window >= 1 && e.window <= 3) o << ' ' << e.window;
      break;
    case EventType::drop_file:
      if (e.text.empty() || e.text.find('\n') != std::string::npos) return {};
      o << "drop " << e.text;
      break;
    default: {
      bool found = false;
      for (const Simple& s : kSimple)
        if (s.type == e.type) {
          o << s.name;
          found = true;
        }
      if (!found) return {};
    }
  }
  o << '\n';
  return o.str();
}

}  // namespace kivra::window
