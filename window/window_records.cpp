#include "window/window_records.h"

#include "base/cp932.h"

namespace kivra::window {

WindowRecords make_window_records(int game_width, int game_height) {
  WindowRecords r{};
  for (int n = 0; n < window_records; ++n) r[static_cast<std::size_t>(n)].number = n;
  r[0].width = game_width;
  r[0].height = game_height;
  return r;
}

std::string window_title(std::string_view t) {
  std::size_t end = 0;
  while (end < t.size()) {
    const std::size_t n = cp932::char_bytes(t, end);
    if (end + n > max_title_bytes) break;
    end += n;
  }
  std::string out(t.substr(0, end));
  return out.empty() ? " " : out;
}

Reaction on_close(const WindowRecord& w, vm::system::SystemInfo& info, const std::function<bool()>& ask) {
  Reaction r;
  switch (w.close_mode) {
    case CloseMode::notify: info.close_event = static_cast<std::uint8_t>(w.number + 1); break;
    case CloseMode::ask: r.quit = ask && ask(); break;
    case CloseMode::quit: r.quit = true; break;
    case CloseMode::close_window: r.close_window = true; break;
  }
  return r;
}

Reaction on_minimised(WindowRecord& w, vm::system::SystemInfo& info) {
  Reaction r;
  if (!w.minimise_allowed) {
    r.restore = true;
    return r;
  }
  w.minimised = true;
  info.minimise_event = static_cast<std::uint8_t>(w.number + 1);
  return r;
}

Reaction on_maximised(WindowRecord& w, vm::system::SystemInfo& info) {
  Reaction r;
  if (!w.maximise_allowed) {
    r.restore = true;
    return r;
  }
  w.maximised = true;
  info.maximise_event = static_cast<std::uint8_t>(w.number + 1);
  return r;
}

Reaction on_resized(WindowRecord& w, Extent size, Extent game, Extent desktop) {
  Reaction r;
  if (w.number != 0 || w.full_screen || w.maximised) return r;
  const Extent fitted = keep_aspect({w.width, w.height}, size, game, desktop);
  if (fitted != size) r.resize_to = fitted;
  w.width = fitted.width;
  w.height = fitted.height;
  return r;
}

void take_dropped_files(const std::vector<std::string>& host_paths, vm::system::SystemInfo& info,
                        const std::function<bool(const std::string&)>& is_folder) {
  info.dropped_files.clear();
  for (const std::string& host : host_paths) {
    if (info.dropped_files.size() >= max_dropped_files) break;
    std::optional<std::string> name = cp932::from_utf8(host);
    if (!name) continue;
    for (char& c : *name)
      if (c == '/') c = '\\';
    // Checked before asking the file system, which refuses such names itself.
    if (name->size() > max_dropped_name_bytes) continue;
    if (is_folder && is_folder(host) && (name->empty() || name->back() != '\\')) name->push_back('\\');
    if (name->size() > max_dropped_name_bytes) continue;
    info.dropped_files.push_back(std::move(*name));
  }
  info.dropped_file_count = static_cast<std::uint32_t>(info.dropped_files.size());
}

}  // namespace kivra::window
