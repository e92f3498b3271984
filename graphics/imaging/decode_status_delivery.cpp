/*
 * Routes a decode status to whichever outlet its kind calls for, skipping outlets that are not
 * set. Only a report returns true, and it does so even without a reporter to receive it.
 */
#include "graphics/imaging/decode_status_delivery.h"

#include "base/cp932.h"
#include "graphics/decoders/messages.h"

namespace kivra::imaging {

bool deliver_status(const decoders::DecodeStatus& s, std::string_view warning,
                    const StatusOutlets& outlets) {
  switch (s.kind) {
    case decoders::DecodeStatus::Kind::ok:
      if (!warning.empty() && outlets.log) outlets.log(warning);
      return false;
    case decoders::DecodeStatus::Kind::report:
      if (outlets.reporter) outlets.reporter->report(*decoders::as_report(s));
      return true;
    case decoders::DecodeStatus::Kind::box:
      // The box text is converted to CP932; the flag beside it is true just for the two uncompress
      // messages.
      if (outlets.message_box)
        outlets.message_box(cp932::from_utf8_lossy(s.text),
                            s.text == decoders::kBoxUncompressPart1 ||
                                s.text == decoders::kBoxUncompressPart2);
      return false;
    case decoders::DecodeStatus::Kind::quiet:
      if (outlets.log) outlets.log(s.text);
      return false;
  }
  return false;
}

}  // namespace kivra::imaging
