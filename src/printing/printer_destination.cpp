#include "printing/printer_destination.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace printing {
namespace {

const QRegularExpression& macAddressPattern() {
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("([0-9a-f]{2}([-:])){5}[0-9a-f]{2}")),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

}  // namespace

std::optional<QString> resolveWindowsPrinterName(const QString& destination) {
  const QString trimmed = destination.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const QString lower = trimmed.toLower();
  QString name;
  if (lower.startsWith(QLatin1String("printer://"))) {
    name = trimmed.mid(10).trimmed();
  } else if (lower.startsWith(QLatin1String("printer:"))) {
    name = trimmed.mid(8).trimmed();
  } else {
    return std::nullopt;
  }
  if (name.isEmpty()) return std::nullopt;
  return name;
}

bool isUsbDestination(const QString& destination) {
  const QString lower = destination.toLower();
  return lower.startsWith(QLatin1String("usb://")) || lower.startsWith(QLatin1String("usb:")) ||
         lower.startsWith(QLatin1String("/dev/bus/usb/"));
}

bool isBtDestination(const QString& destination) {
  const QString lower = destination.toLower();
  return lower.startsWith(QLatin1String("bt://")) || lower.startsWith(QLatin1String("bt:")) ||
         macAddressPattern().match(destination).hasMatch();
}

std::optional<UsbIds> parseUsbVendorProduct(const QString& destination) {
  static const QRegularExpression pattern(QStringLiteral("usb://(0x[0-9a-fA-F]+):(0x[0-9a-fA-F]+)"));
  const QRegularExpressionMatch match = pattern.match(destination);
  if (!match.hasMatch()) return std::nullopt;
  bool vendorOk = false;
  bool productOk = false;
  const int vendor = match.captured(1).mid(2).toInt(&vendorOk, 16);
  const int product = match.captured(2).mid(2).toInt(&productOk, 16);
  if (!vendorOk || !productOk) return std::nullopt;
  return UsbIds{vendor, product};
}

std::optional<QString> parseBtAddress(const QString& destination) {
  const QString trimmed = destination.trimmed();
  const QString lower = trimmed.toLower();
  if (lower.startsWith(QLatin1String("bt://"))) return trimmed.mid(5);
  if (lower.startsWith(QLatin1String("bt:"))) return trimmed.mid(3);
  if (macAddressPattern().match(trimmed).hasMatch()) return trimmed;
  return std::nullopt;
}

NetworkEndpoint networkEndpoint(const QString& destination, int configuredPort) {
  if (destination.startsWith(QLatin1String("tcp://"))) {
    const QUrl url(destination, QUrl::StrictMode);
    if (!url.isValid()) return {destination, configuredPort};
    const int port = url.port();
    return {url.host(), port > 0 ? port : configuredPort};
  }
  const QString lower = destination.toLower();
  if (destination.contains(QLatin1Char(':')) && !lower.startsWith(QLatin1String("usb")) &&
      !lower.startsWith(QLatin1String("bt"))) {
    const QStringList parts = destination.split(QLatin1Char(':'));
    bool ok = false;
    const int port = parts.at(1).toInt(&ok, 10);
    return {parts.at(0), ok ? port : configuredPort};
  }
  return {destination, configuredPort};
}

}  // namespace printing
