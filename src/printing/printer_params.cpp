#include "printing/printer_params.h"

#include "printing/printer_destination.h"
#include "printing/template_paths.h"

#include "db/company_parameters.h"
#include "platform/settings.h"

#include <limits>

namespace printing {
namespace {

QString optionalText(const std::optional<int>& value) {
  return value ? QString::number(*value) : QStringLiteral("null");
}

// The entry under `key`; a null value counts as missing.
const Json* entry(const Json& row, const char* key) {
  if (!row.is_object()) return nullptr;
  const auto it = row.find(key);
  if (it == row.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

QString PrinterParams::toString() const {
  return QStringLiteral(
             "PrinterParams(destination: %1, port: %2, paper: %3, templatePath: %4, templateIsAsset: %5, "
             "saveRendered: %6, usbVendorId: %7, usbProductId: %8)")
      .arg(destination)
      .arg(port)
      .arg(paperWidthName(paper), templatePath, templateIsAsset ? QStringLiteral("true") : QStringLiteral("false"),
           saveRendered ? QStringLiteral("true") : QStringLiteral("false"), optionalText(usbVendorId),
           optionalText(usbProductId));
}

PrinterParams PrinterParams::defaults() {
  PrinterParams params;
  params.destination = platform::Settings::defaultPrinterHost();
  params.port = db::CompanyParameters::kDefaultPort;
  params.paper = PaperWidth::paper80;
  params.templatePath = QString::fromLatin1(TemplatePaths::kInvoice);
  params.templateIsAsset = true;
  params.saveRendered = false;
  return params;
}

PrinterParams PrinterParams::fromRowJson(const Json& row) {
  PrinterParams params;
  const Json* destination = entry(row, "destination");
  params.destination = destination ? plainText(*destination) : platform::Settings::defaultPrinterHost();

  params.port = db::CompanyParameters::kDefaultPort;
  if (const Json* port = entry(row, "port")) {
    const std::optional<qint64> parsed = parseInteger(plainText(*port));
    if (parsed && *parsed >= std::numeric_limits<int>::min() && *parsed <= std::numeric_limits<int>::max()) {
      params.port = static_cast<int>(*parsed);
    }
  }

  const Json* paper = entry(row, "paper");
  params.paper = parsePaper(paper ? plainText(*paper) : QString::fromLatin1(db::CompanyParameters::kDefaultPaper));

  const Json* templatePath = entry(row, "templatePath");
  params.templatePath =
      resolveTemplatePath(templatePath ? plainText(*templatePath) : QString::fromLatin1(TemplatePaths::kInvoice));

  const Json* isAsset = entry(row, "templateIsAsset");
  if (!isAsset) isAsset = entry(row, "TemplateIsAsset");
  params.templateIsAsset = (isAsset ? parseBoolLike(*isAsset) : std::nullopt).value_or(true);

  const Json* rendered = entry(row, "rendered");
  if (!rendered) rendered = entry(row, "saveRendered");
  params.saveRendered = (rendered ? parseBoolLike(*rendered) : std::nullopt).value_or(false);

  if (const auto ids = parseUsbVendorProduct(params.destination)) {
    params.usbVendorId = ids->vendorId;
    params.usbProductId = ids->productId;
  }
  return params;
}

std::optional<bool> parseBoolLike(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) return value.get<qint64>() != 0;
  const QString text = value.is_null() ? QStringLiteral("null") : plainText(value).toLower();
  if (text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes")) return true;
  if (text == QLatin1String("0") || text == QLatin1String("false") || text == QLatin1String("no")) return false;
  return std::nullopt;
}

QString resolveTemplatePath(const QString& path) {
  if (path.trimmed().isEmpty()) return QString::fromLatin1(TemplatePaths::kInvoice);
  if (path.contains(QLatin1Char('/'))) return path;
  return QString::fromLatin1(TemplatePaths::kFolder) + path;
}

}  // namespace printing
