#pragma once

#include "printing/json_values.h"
#include "printing/paper_width.h"

#include <QString>

#include <optional>

namespace printing {

// The printer settings of the logged-in company, as `TicketService::loadPrinterParams`
// reads them from its `parametros` row (or the defaults without one).
struct PrinterParams {
  QString destination;
  int port = 9100;
  PaperWidth paper = PaperWidth::paper80;
  QString templatePath;
  bool templateIsAsset = true;
  bool saveRendered = false;
  std::optional<int> usbVendorId;
  std::optional<int> usbProductId;

  // "PrinterParams(destination: ..., port: ..., ..., usbProductId: null)".
  QString toString() const;
  bool operator==(const PrinterParams&) const = default;

  // The parameters of a company without a `parametros` row.
  static PrinterParams defaults();
  // The parameters from the JSON form of a `parametros` row; a missing or
  // unreadable entry takes its default.
  static PrinterParams fromRowJson(const Json& row);
};

// A flag from a loosely typed value: bools as they are, integers 0 / other,
// texts "1" "true" "yes" / "0" "false" "no" (lower-cased); none otherwise.
std::optional<bool> parseBoolLike(const Json& value);

// A template path as the printing reads it: empty gives the invoice template,
// a path with "/" stays as it is, a bare name is a file of the template folder.
QString resolveTemplatePath(const QString& path);

}  // namespace printing
