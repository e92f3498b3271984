#pragma once
// The two outlets for texts that carry no message number: plain message
// boxes (shown with an empty caption) and lines of the debug trace. Texts
// are code page 932. The engine shell implements it; tests record.
#include <string>
#include <string_view>
#include <vector>

namespace kivra {

class Notices {
public:
  virtual ~Notices() = default;
  virtual void message(std::string_view text) = 0;
  virtual void trace(std::string_view text) = 0;
};

class NullNotices : public Notices {
public:
  void message(std::string_view) override {}
  void trace(std::string_view) override {}
};

class RecordingNotices : public Notices {
public:
  void message(std::string_view text) override { messages.emplace_back(text); }
  void trace(std::string_view text) override { traces.emplace_back(text); }
  std::vector<std::string> messages;
  std::vector<std::string> traces;
};

// Fills the first "%s" (or "%d") of a UTF-8 template with an argument,
// giving code page 932 text; the argument is already code page 932.
std::string notice_text(std::string_view utf8_template, std::string_view cp932_arg = {});

}  // namespace kivra
