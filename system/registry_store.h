#pragma once
// The registry that scripts read and clean up, kept in two text files: a
// seed in the game folder (what an installer would have written; never
// written by the engine) and the player's overlay, which holds what was
// changed since, deletions as tombstones. A lookup asks the overlay first.
//
// Both files share one format (UTF-8, one entry a line, see README.md):
//   [HKEY_CURRENT_USER\Software\Maker\Game]   a key: a root name, then the sub-key
//   Path=C:\Games\Game                        a value: name, "=", the rest of the line
//   @=text                                    the key's default value
//   -Path                                     (overlay) the value is deleted
//   [-HKEY_LOCAL_MACHINE\Software\Old]        (overlay) the key is deleted
// Root names compare case-sensitively, sub-keys and value names ignoring
// ASCII letter case. Lines starting with ";" or "#" and lines that fit no
// form are passed over, so a damaged file still gives what it can.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kivra::system {

// A value longer than this reads as its first bytes.
inline constexpr std::size_t kRegistryValueBytes = 1024;
inline constexpr std::string_view kDefaultValueName = "@";

// One file's keys: by folded path, each with its values by folded name.
struct RegistryLayer {
  struct Value {
    std::string name;                  // as first written
    std::optional<std::string> text;   // nullopt: a tombstone
    bool operator==(const Value&) const = default;
  };
  struct Key {
    std::string path;  // as first written
    bool removed = false;  // a tombstone for the key (and the seed's values under it)
    std::map<std::string, Value> values;
    bool operator==(const Key&) const = default;
  };
  std::map<std::string, Key> keys;
  bool operator==(const RegistryLayer&) const = default;
};

// The key path as stored: "\" runs collapsed, no "\" at either end; empty
// when nothing is left. `fold_key_path` also lower-cases the sub-key's
// ASCII letters (the root stays as written).
std::string tidy_key_path(std::string_view path);
std::string fold_key_path(std::string_view path);
std::string fold_value_name(std::string_view name);

RegistryLayer parse_registry(std::string_view file_text);
std::string format_registry(const RegistryLayer& layer);

class RegistryStore {
public:
  // Writes the overlay's whole text (atomically); false when it failed.
  using SaveOverlay = std::function<bool(const std::string& text)>;

  RegistryStore() = default;
  RegistryStore(RegistryLayer seed, RegistryLayer overlay, SaveOverlay save)
      : seed_(std::move(seed)), overlay_(std::move(overlay)), save_(std::move(save)) {}

  // Paths and names are UTF-8; an empty or "@" name is the default value.
  std::optional<std::string> read(std::string_view key_path, std::string_view value_name) const;
  bool key_exists(std::string_view key_path) const;
  // Each true when something was deleted and the overlay was saved; a
  // failed save leaves the store as it was.
  bool delete_value(std::string_view key_path, std::string_view value_name);
  // Refused while the key has sub-keys.
  bool delete_key(std::string_view key_path);

  const RegistryLayer& overlay() const { return overlay_; }

private:
  bool visible(const std::string& folded_key) const;
  bool commit(RegistryLayer changed);

  RegistryLayer seed_;
  RegistryLayer overlay_;
  SaveOverlay save_;
};

}  // namespace kivra::system
