#include "settings.h"

#include <QByteArray>

namespace platform {

QString Settings::value(const char* name, const QString& fallback) {
  const QByteArray var = QByteArray("VEXTORA_") + name;
  if (qEnvironmentVariableIsSet(var.constData())) return qEnvironmentVariable(var.constData());
  return fallback;
}

QString Settings::defaultBackendHost() {
  return value("DEFAULT_BACKEND_HOST", QStringLiteral(VX_DEFAULT_BACKEND_HOST));
}
QString Settings::companyFallbackHost() {
  return value("COMPANY_FALLBACK_HOST", QStringLiteral(VX_COMPANY_FALLBACK_HOST));
}
QString Settings::defaultPrinterHost() {
  return value("DEFAULT_PRINTER_HOST", QStringLiteral(VX_DEFAULT_PRINTER_HOST));
}
QString Settings::debugLogDir() { return value("DEBUG_LOG_DIR", QStringLiteral(VX_DEBUG_LOG_DIR)); }
QString Settings::ticketCopyDir() { return value("TICKET_COPY_DIR", QStringLiteral(VX_TICKET_COPY_DIR)); }
QString Settings::environment() { return QStringLiteral(VX_ENVIRONMENT); }
QString Settings::configFile() { return value("CONFIG_FILE", QString()); }

}  // namespace platform
