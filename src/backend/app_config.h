#pragma once

#include <QString>

#include <qcorotask.h>

namespace backend {

enum class Environment { dev, prod };

// Where the back end is: fixed once at start-up from the configuration file
// among the assets (".env.prod", or ".env.dev" for a dev build). Never fails:
// whatever goes wrong, both base addresses end up usable.
class AppConfig {
 public:
  AppConfig() = delete;

  // Reads the configuration file of the build's environment, or the one the
  // setting VEXTORA_CONFIG_FILE names (a test run against a fake back end).
  static QCoro::Task<void> getLoad();
  // The same steps over a given KEY=VALUE file (tests and tools).
  static void loadFile(const QString& path);

  static Environment environment();
  static QString environmentName(Environment env);  // "prod" / "dev"
  static QString baseUrlApi() { return _baseUrlApi; }
  static QString baseUrlRpt() { return _baseUrlRpt; }
  static QString updateManifestUrl() { return _updateManifestUrl; }

  // "https://" + default back-end host + "/RestVextoraServices/rest/". A host
  // setting that already names its scheme ("http://127.0.0.2:18080") keeps it.
  static QString defaultBackendAddress();
  // The company list on its fallback host.
  static QString companyListFallbackAddress();

  // Sets the values directly (tests).
  static void set(const QString& api, const QString& rpt, const QString& manifest = {});

  static QString _normalizeUrl(const QString& text);
  static QString _ensureDesktopUrl(const QString& text);
  static QString _normalizeDesktopRptHost(const QString& text);

 private:
  static Environment _resolveEnvironment();

  static Environment _environment;
  static QString _baseUrlApi;
  static QString _baseUrlRpt;
  static QString _updateManifestUrl;
};

}  // namespace backend
