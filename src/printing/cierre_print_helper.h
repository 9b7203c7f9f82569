#pragma once

// The text of the cash-close ticket: the template "assets/print_templates/ccj.txt"
// (or a built-in one) with 22 placeholders filled from the close report, in
// the ticket line markup. The cash close prints it with
// TicketService::printRawTicketText.
#include "printing/close_report.h"

#include <QString>

#include <qcorotask.h>

#include <vector>

namespace printing {

class CierrePrintHelper {
 public:
  // Used when the template asset cannot be read.
  static const QString kBuiltInTemplate;

  // From the asset template (or the built-in one). Never throws.
  static QCoro::Task<QString> generateTicketFromJson(Json counts, Json summary);
  static QCoro::Task<QString> generateTicketFromReport(CloseReport report);
  // With the given template.
  static QString generateTicket(const Json& counts, const Json& summary, const QString& templateText);

  // A map, the map a JSON text holds, or an empty map.
  static Json ensureMap(const Json& value);
  // The first value that is present and whose trimmed text is not empty (trimmed); else empty.
  static QString firstNonEmpty(const std::vector<std::optional<Json>>& values);
  // "$" and the number with two decimals; "$0.00" for none or a non-number.
  static QString fmtMoney(const std::optional<Json>& value);
  // A whole number without decimals, others in shortest form; "0" for none,
  // non-numbers and infinite values.
  static QString fmtNumber(const std::optional<Json>& value);
};

}  // namespace printing
