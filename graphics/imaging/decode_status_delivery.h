#pragma once
// Turns a decoder's status into what the player sees: a fatal error report
// by number, a plain message box (its text converted to code page 932 for
// the box; the decompression errors show the system's default caption,
// every other box an empty one), or a log line for a quiet failure.
#include <functional>
#include <string_view>

#include "base/report.h"
#include "graphics/decoders/decoded_image.h"

namespace kivra::imaging {

struct StatusOutlets {
  Reporter* reporter = nullptr;                          // null: reports are dropped
  // empty: no box
  std::function<void(std::string_view cp932, bool default_caption)> message_box;
  std::function<void(std::string_view)> log;             // empty: no log line
};

// Delivers `status` (for a success only its warning, to the log). True
// when it was a fatal report, after which the engine ends.
bool deliver_status(const decoders::DecodeStatus& status, std::string_view warning,
                    const StatusOutlets& outlets);

}  // namespace kivra::imaging
