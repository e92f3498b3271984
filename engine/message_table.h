#pragma once
// The message table: message number -> text (code page 932). A game's texts
// (read from its compiled message file) fill it, at most 256 of them; the
// engine's built-in texts always win over the game's for their numbers, and a
// number known to neither gives the internal-error text.
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kivra::engine {

inline constexpr std::size_t kMaxGameMessages = 256;

class MessageTable {
public:
  MessageTable();

  // Takes the game's texts; entries past the 256th are ignored, and of two
  // entries with one number the first is kept.
  void load(const std::vector<std::pair<int, std::string>>& entries);

  const std::string& text(int number) const;
  bool is_built_in(int number) const { return built_in_.contains(number); }
  std::size_t game_entry_count() const { return game_.size(); }

private:
  std::map<int, std::string> built_in_;
  std::map<int, std::string> game_;
  std::string unknown_;
};

// The built-in texts, as UTF-8 (the table holds them as code page 932).
const char* built_in_message_utf8(int number);
// Number of the message holding the library licence notices.
inline constexpr int kLicenceMessage = 100000;

}  // namespace kivra::engine
