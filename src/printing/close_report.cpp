/*
 * Copies the two parts of the answer unchecked, leaving their decoding to the ticket helper; an
 * answer that is no map leaves both null.
 */
#include "printing/close_report.h"

namespace printing {

CloseReport CloseReport::fromJson(const Json& answer) {
  CloseReport report;
  if (!answer.is_object()) return report;
  if (const auto it = answer.find("jsonrpt1"); it != answer.end()) report.counts = *it;
  if (const auto it = answer.find("jsonrpt"); it != answer.end()) report.summary = *it;
  return report;
}

}  // namespace printing
