#pragma once
// Reports and notices held back in their order, to be given out later on
// another thread: the file reader thread fills one per request and the
// thread that asked replays it, so no background thread ever reaches the
// engine's dialogs.
#include "base/report.h"
#include "resources/notices.h"

#include <string>
#include <variant>
#include <vector>

namespace kivra {

class ReportQueue : public Reporter, public Notices {
public:
  void report(const ReportRequest& request) override { items_.emplace_back(request); }
  void message(std::string_view text) override { items_.emplace_back(Text{std::string(text), false}); }
  void trace(std::string_view text) override { items_.emplace_back(Text{std::string(text), true}); }

  void replay(Reporter& reporter, Notices& notices) {
    for (const auto& item : items_) {
      if (auto* r = std::get_if<ReportRequest>(&item)) {
        reporter.report(*r);
      } else {
        const auto& t = std::get<Text>(item);
        if (t.trace)
          notices.trace(t.text);
        else
          notices.message(t.text);
      }
    }
    items_.clear();
  }

private:
  struct Text {
    std::string text;
    bool trace;
  };
  std::vector<std::variant<ReportRequest, Text>> items_;
};

}  // namespace kivra
