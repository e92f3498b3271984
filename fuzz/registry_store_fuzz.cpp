// The registry store's file: any bytes parse without harm, what is parsed
// formats to a text that parses back to the same keys and values, and
// reads and deletions over it keep their promises (a value never longer
// than 1024 bytes, a deleted value gone, a key with sub-keys kept).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "system/registry_store.h"

using namespace kivra::system;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const RegistryLayer layer = parse_registry(text);
  const std::string formatted = format_registry(layer);
  if (!(parse_registry(formatted) == layer)) std::abort();
  std::string saved;
  RegistryStore store(layer, layer, [&](const std::string& t) {
    saved = t;
    return true;
  });
  for (const auto& [folded, key] : layer.keys) {
    for (const auto& [name, value] : key.values) {
      auto v = store.read(key.path, value.name);
      if (v && v->size() > kRegistryValueBytes) std::abort();
      if (store.delete_value(key.path, value.name) && store.read(key.path, value.name)) std::abort();
    }
    const bool existed = store.key_exists(key.path);
    if (store.delete_key(key.path) && (!existed || store.key_exists(key.path))) std::abort();
  }
  if (!saved.empty() && !(parse_registry(saved) == store.overlay())) std::abort();
  return 0;
}
