#pragma once
// The values of each script variable in a --dump-variables file, by number,
// as the dump writes them ("10", "2,3,3,2", "\"text\"").
#include <map>
#include <regex>
#include <string>

namespace kivra::e2e {

inline std::map<int, std::string> dumped_variables(const std::string& text) {
  std::map<int, std::string> values;
  static const std::regex entry(R"re(\{"number":(\d+),[^\n]*"values":\[(.*)\]\})re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it)
    values[std::stoi((*it)[1])] = (*it)[2];
  return values;
}

}  // namespace kivra::e2e
