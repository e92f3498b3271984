/*
 * Builds the name of a numbered script body and raises the fatal report that the compiled-file
 * readers share.
 */
#include "vm/compiled/compiled_messages.h"

#include <cstdio>

namespace kivra::compiled {

std::string script_body_file_name(std::uint16_t file_number) {
  char buf[32];
  // File number 7 gives "kvbin\kvt00007.kbn"; 65535 still fits the five digits.
  std::snprintf(buf, sizeof buf, "kvbin\\kvt%05u.kbn", static_cast<unsigned>(file_number));
  return buf;
}

void report_damaged(Reporter& reporter, std::string_view file_name, std::string_view fault) {
  reporter.error(kMsgCompiledFileDamaged, true, {std::string(file_name), std::string(fault)});
}

}  // namespace kivra::compiled
