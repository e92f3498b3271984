#include "system/registry_store.h"

#include <utility>

namespace kivra::system {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

std::string effective_name(std::string_view name) {
  return name.empty() ? std::string(kDefaultValueName) : std::string(name);
}

// A name a line can carry so that a later parse gives back the same: a
// value line must not look like a key, a comment or a tombstone.
bool writable_name(std::string_view name, bool tombstone) {
  if (name.empty() || name.find_first_of("=\n") != std::string_view::npos || name.back() == '\r') return false;
  return tombstone || (name[0] != '[' && name[0] != ';' && name[0] != '#');
}

}  // namespace

std::string tidy_key_path(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

std::string fold_key_path(std::string_view path) {
  std::string tidy = tidy_key_path(path);
  const std::size_t root_end = tidy.find('\\');
  if (root_end == std::string::npos) return tidy;
  for (std::size_t i = root_end; i < tidy.size(); ++i) tidy[i] = lower(tidy[i]);
  return tidy;
}

std::string fold_value_name(std::string_view name) { return lowered(effective_name(name)); }

RegistryLayer parse_registry(std::string_view text) {
  RegistryLayer layer;
  RegistryLayer::Key* section = nullptr;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      section = nullptr;
      if (line.size() < 2 || line.back() != ']') continue;
      std::string path = tidy_key_path(line.substr(1, line.size() - 2));
      const bool removal = !path.empty() && path[0] == '-';
      if (removal) path = tidy_key_path(std::string_view(path).substr(1));
      if (path.empty()) continue;
      auto [it, fresh] = layer.keys.try_emplace(fold_key_path(path));
      if (fresh) it->second.path = path;
      if (removal) {
        // A removal wipes what the file said of the key before it.
        it->second.removed = true;
        it->second.values.clear();
      } else {
        section = &it->second;
      }
      continue;
    }
    if (!section) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      if (line[0] != '-' || line.size() < 2) continue;
      const std::string_view name = line.substr(1);
      auto [it, fresh] = section->values.try_emplace(fold_value_name(name));
      if (fresh) it->second.name = std::string(name);
      it->second.text.reset();
      continue;
    }
    std::string_view name = line.substr(0, eq);
    while (!name.empty() && name.back() == '\r') name.remove_suffix(1);
    if (name.empty()) continue;
    auto [it, fresh] = section->values.try_emplace(fold_value_name(name));
    if (fresh) it->second.name = std::string(name);
    it->second.text = std::string(line.substr(eq + 1));
  }
  return layer;
}

std::string format_registry(const RegistryLayer& layer) {
  std::string out;
  for (const auto& [folded, key] : layer.keys) {
    if (key.removed) out += "[-" + key.path + "]\n";
    if (key.values.empty() && key.removed) continue;
    out += "[" + key.path + "]\n";
    for (const auto& [fname, value] : key.values) {
      if (!writable_name(value.name, !value.text)) continue;
      if (value.text) {
        if (value.text->find('\n') != std::string::npos || value.text->ends_with('\r')) continue;
        out += value.name + "=" + *value.text + "\n";
      } else {
        out += "-" + value.name + "\n";
      }
    }
  }
  return out;
}

std::optional<std::string> RegistryStore::read(std::string_view key_path, std::string_view value_name) const {
  const std::string key = fold_key_path(key_path);
  const std::string name = fold_value_name(value_name);
  std::optional<std::string> found;
  bool decided = false;
  if (auto k = overlay_.keys.find(key); k != overlay_.keys.end()) {
    if (auto v = k->second.values.find(name); v != k->second.values.end()) {
      found = v->second.text;
      decided = true;
    } else if (k->second.removed) {
      decided = true;
    }
  }
  if (!decided) {
    if (auto k = seed_.keys.find(key); k != seed_.keys.end())
      if (auto v = k->second.values.find(name); v != k->second.values.end()) found = v->second.text;
  }
  if (found && found->size() > kRegistryValueBytes) found->resize(kRegistryValueBytes);
  return found;
}

bool RegistryStore::visible(const std::string& key) const {
  auto o = overlay_.keys.find(key);
  if (o != overlay_.keys.end()) {
    for (const auto& [n, v] : o->second.values)
      if (v.text) return true;
    if (o->second.removed) return false;
  }
  return seed_.keys.count(key) != 0;
}

bool RegistryStore::key_exists(std::string_view key_path) const {
  const std::string key = fold_key_path(key_path);
  return !key.empty() && visible(key);
}

bool RegistryStore::commit(RegistryLayer changed) {
  if (save_ && !save_(format_registry(changed))) return false;
  overlay_ = std::move(changed);
  return true;
}

bool RegistryStore::delete_value(std::string_view key_path, std::string_view value_name) {
  if (!read(key_path, value_name)) return false;
  const std::string key = fold_key_path(key_path);
  RegistryLayer changed = overlay_;
  auto [k, fresh] = changed.keys.try_emplace(key);
  if (fresh) k->second.path = tidy_key_path(key_path);
  auto [v, new_value] = k->second.values.try_emplace(fold_value_name(value_name));
  if (new_value) v->second.name = effective_name(value_name);
  v->second.text.reset();
  return commit(std::move(changed));
}

bool RegistryStore::delete_key(std::string_view key_path) {
  const std::string key = fold_key_path(key_path);
  if (key.empty() || !visible(key)) return false;
  const std::string below = key + "\\";
  for (const RegistryLayer* layer : {&seed_, &overlay_})
    for (auto it = layer->keys.lower_bound(below); it != layer->keys.end() && it->first.starts_with(below); ++it)
      if (visible(it->first)) return false;
  RegistryLayer changed = overlay_;
  auto [k, fresh] = changed.keys.try_emplace(key);
  if (fresh) k->second.path = tidy_key_path(key_path);
  k->second.removed = true;
  k->second.values.clear();
  return commit(std::move(changed));
}

}  // namespace kivra::system
