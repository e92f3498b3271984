#include "files/shell_launch.h"

#include "base/cp932.h"

namespace kivra::files {
namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool is_url(std::string_view text) {
  for (std::string_view scheme : {"http:", "https:", "mailto:"})
    if (starts_with(text, scheme)) return true;
  return false;
}

}  // namespace

std::vector<std::string> split_parameters(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  bool in_argument = false, quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          current += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        current += c;
      }
    } else if (c == ' ' || c == '\t') {
      if (in_argument) out.push_back(std::move(current));
      current.clear();
      in_argument = false;
    } else if (c == '"') {
      quoted = in_argument = true;
    } else {
      current += c;
      in_argument = true;
    }
  }
  if (in_argument) out.push_back(std::move(current));
  return out;
}

std::optional<LaunchPlan> plan_launch(std::string_view cp932_path, std::string_view cp932_parameters,
                                      const platform::ConfinedFolders& folders,
                                      std::string_view document_opener) {
  if (cp932_path.empty()) return std::nullopt;
  if (is_url(cp932_path)) {
    // The path text uses "\" for every "/" by now; a URL wants them back.
    auto url = cp932::to_utf8(cp932::forward_slashes(cp932_path));
    if (!url) return std::nullopt;
    return LaunchPlan{std::string(document_opener), {*url}};
  }
  auto host = folders.host_path(cp932_path);
  if (!host) return std::nullopt;
  if (platform::is_host_program(*host))
    return LaunchPlan{*host, split_parameters(cp932::to_utf8_lossy(cp932_parameters))};
  // The opener takes one document and no parameters of its own.
  return LaunchPlan{std::string(document_opener), {*host}};
}

std::optional<int> ProcessLauncher::start(const LaunchPlan& plan) {
  return process_.start(plan.program, plan.args);
}

void ProcessLauncher::wait(int pid) { process_.wait(pid, between_polls_); }

}  // namespace kivra::files
