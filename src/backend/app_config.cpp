#include "app_config.h"

#include "env_file.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/settings.h"

#include <stdexcept>

namespace backend {

Environment AppConfig::_environment = AppConfig::_resolveEnvironment();
QString AppConfig::_baseUrlApi;
QString AppConfig::_baseUrlRpt;
QString AppConfig::_updateManifestUrl;

namespace {

QString withScheme(const QString& host) {
  QString h = host.trimmed();
  while (h.endsWith(QLatin1Char('/'))) h.chop(1);
  return h.contains(QStringLiteral("://")) ? h : QStringLiteral("https://") + h;
}

}  // namespace

QString AppConfig::defaultBackendAddress() {
  return withScheme(platform::Settings::defaultBackendHost()) + QStringLiteral("/RestVextoraServices/rest/");
}

QString AppConfig::companyListFallbackAddress() {
  return withScheme(platform::Settings::companyFallbackHost()) +
         QStringLiteral("/RestVextoraServices/rest/Seguridadweb/getEmpresasAcc");
}

Environment AppConfig::_resolveEnvironment() {
  return platform::Settings::environment().toLower() == QStringLiteral("prod") ? Environment::prod : Environment::dev;
}

Environment AppConfig::environment() { return _environment; }

QString AppConfig::environmentName(Environment env) {
  return env == Environment::prod ? QStringLiteral("prod") : QStringLiteral("dev");
}

QCoro::Task<void> AppConfig::getLoad() {
  _environment = _resolveEnvironment();
  const QString chosen = platform::Settings::configFile();
  loadFile(!chosen.isEmpty() ? chosen
                             : platform::Paths::asset(_environment == Environment::prod ? QStringLiteral(".env.prod")
                                                                                         : QStringLiteral(".env.dev")));
  co_return;
}

void AppConfig::loadFile(const QString& path) {
  const QString name = environmentName(_environment);
  try {
    const EnvFile env = EnvFile::load(path);
    platform::logLine(QStringLiteral("✅ Archivo cargado: ") + path);
    const QString fallback = defaultBackendAddress();
    const auto pick = [&](const char* first, const char* second) {
      if (auto v = env.get(QString::fromLatin1(first))) return *v;
      return env.get(QString::fromLatin1(second), fallback);
    };
    QString api = _normalizeUrl(pick("BASE_URL_DESKTOP", "BASE_URL"));
    QString rpt = _normalizeUrl(pick("BASE_URL_RPT_DESKTOP", "BASE_URL_RPT"));
    const QString manifest = _normalizeUrl(env.get(QStringLiteral("UPDATE_MANIFEST_URL"), QString()));
    api = _ensureDesktopUrl(api);
    rpt = _normalizeDesktopRptHost(_ensureDesktopUrl(rpt));
    platform::logLine(QStringLiteral("AppConfig baseUrlApi=") + api);
    platform::logLine(QStringLiteral("AppConfig baseUrlRpt=") + rpt);
    if (api.isEmpty() || rpt.isEmpty()) {
      throw std::runtime_error((QStringLiteral("Configuración incompleta para ") + name).toStdString());
    }
    _baseUrlApi = api;
    _baseUrlRpt = rpt;
    _updateManifestUrl = manifest;
    platform::logLine(QStringLiteral("✅ Config loaded for ") + name);
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("⚠️ Error cargando ") + path + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    _baseUrlApi = defaultBackendAddress();
    _baseUrlRpt = defaultBackendAddress();
    _updateManifestUrl.clear();
  }
}

void AppConfig::set(const QString& api, const QString& rpt, const QString& manifest) {
  _baseUrlApi = api;
  _baseUrlRpt = rpt;
  _updateManifestUrl = manifest;
}

QString AppConfig::_normalizeUrl(const QString& text) {
  QString value = text.trimmed();
  if (value.size() > 1 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))) {
    value = value.mid(1, value.size() - 2);
  }
  if (value.size() > 1 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
    value = value.mid(1, value.size() - 2);
  }
  return value;
}

QString AppConfig::_ensureDesktopUrl(const QString& text) {
  const QString lower = text.toLower();
  for (const char* local : {"10.0.2.2", "127.0.0.1", "localhost"}) {
    if (lower.contains(QLatin1String(local))) return defaultBackendAddress();
  }
  return text;
}

QString AppConfig::_normalizeDesktopRptHost(const QString& text) {
  const QString fallback = defaultBackendAddress();
  return text.toLower() == fallback.toLower() ? fallback : text;
}

}  // namespace backend
