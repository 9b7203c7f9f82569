#pragma once

#include <QString>

namespace platform {

// Installation settings: a build-time default that the environment variable
// VEXTORA_<NAME> overrides at run time.
struct Settings {
  static QString defaultBackendHost();     // VEXTORA_DEFAULT_BACKEND_HOST
  static QString companyFallbackHost();    // VEXTORA_COMPANY_FALLBACK_HOST
  static QString defaultPrinterHost();     // VEXTORA_DEFAULT_PRINTER_HOST
  static QString debugLogDir();            // VEXTORA_DEBUG_LOG_DIR (empty: the documents folder)
  static QString ticketCopyDir();          // VEXTORA_TICKET_COPY_DIR (empty: "tickets" in the application-support folder)
  static QString environment();            // "prod" or "dev", fixed by the build
  // A KEY=VALUE file read in place of the build's bundled ".env.<environment>"
  // (the back-end addresses); empty: the bundled one. VEXTORA_CONFIG_FILE
  static QString configFile();

  // The raw lookup: the variable VEXTORA_<name> if set, else the fallback.
  static QString value(const char* name, const QString& fallback);
};

}  // namespace platform
