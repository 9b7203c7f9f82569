/*
 * Fetches a manifest and, when it announces something newer than what is installed, offers the
 * download in a dialog. The answer becomes a JSON object, its Windows section is laid over the
 * general fields, and version and build are then compared with the installed ones. A missing
 * address, version, download address or prompter ends the check quietly, and the entry point
 * swallows what the check throws, so its caller learns nothing of the outcome.
 */
#include "update_checker.h"

#include "app_config.h"
#include "url_opener.h"

#include "platform/json_nesting.h"
#include "platform/log.h"
#include "platform/prompter.h"
#include "platform/service_locator.h"
#include "platform/version_info.h"

#include <stdexcept>

namespace backend {
namespace {

// Absent, null and blank all come back as an empty string, so callers test only isEmpty(). The
// contains() test must come first: at() on a const object throws for a missing key.
QString trimmedText(const Json& payload, const char* key) {
  if (!payload.contains(key) || payload.at(key).is_null()) return {};
  return jsonText(payload.at(key)).trimmed();
}

int leadingNumber(const QString& text) {
  // isDigit() also accepts digits of other scripts, hence the ASCII limit. "12rc" gives 12; no
  // leading digit, or a number too large for int, gives 0.
  int end = 0;
  while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128) ++end;
  bool ok = false;
  const int value = text.left(end).toInt(&ok);
  return ok ? value : 0;
}

// Unlike leadingNumber, the whole trimmed text must be a number: "41" gives 41, "41b" gives 0.
int buildNumber(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? value : 0;
}

void openDownload(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) || url.host().isEmpty()) {
    // The manifest is not signed: only web addresses are handed to the browser.
    platform::logLine(QStringLiteral("[UpdateChecker] dirección de descarga ignorada: ") + address);
    return;
  }
  auto* opener = platform::ServiceLocator::instance().tryFind<UrlOpener>();
  if (opener) {
    opener->open(url);
  } else {
    DesktopUrlOpener().open(url);
  }
}

}  // namespace

HttpClient& UpdateChecker::_manifestClient() {
  // Made on first use and kept for the run (never destroyed after the application object).
  static HttpClient* client = new HttpClient(BaseOptions{.connectTimeout = Millis(5000), .receiveTimeout = Millis(5000)});
  return *client;
}

std::array<int, 3> UpdateChecker::_versionParts(const QString& version) {
  QString core = version;
  // Cuts at whichever of "-" and "+" comes first: "1.4.0-beta+7" is cut at index 5 and leaves
  // "1.4.0". A pre-release therefore compares equal to its release.
  const int cut = [&] {
    int at = -1;
    for (QChar sep : {QLatin1Char('-'), QLatin1Char('+')}) {
      const int i = core.indexOf(sep);
      if (i >= 0 && (at < 0 || i < at)) at = i;
    }
    return at;
  }();
  if (cut >= 0) core = core.left(cut);
  const QStringList pieces = core.split(QLatin1Char('.'));
  std::array<int, 3> parts{0, 0, 0};
  // Missing pieces count as 0, so "2.1" equals "2.1.0"; pieces after the third are ignored.
  for (int i = 0; i < 3; ++i) parts[i] = i < pieces.size() ? leadingNumber(pieces[i]) : 0;
  return parts;
}

bool UpdateChecker::_isNewer(const QString& published, const QString& installed) {
  const auto a = _versionParts(published);
  const auto b = _versionParts(installed);
  for (int i = 0; i < 3; ++i) {
    // The first differing part decides, compared as numbers: 1.10.0 is newer than 1.9.3, which a
    // text comparison would deny.
    if (a[i] != b[i]) return a[i] > b[i];
  }
  return false;
}

Json UpdateChecker::_platformPayload(const Json& manifest) {
  if (!manifest.contains("windows") || !manifest.at("windows").is_object()) return manifest;
  Json payload = manifest;
  // Only top-level keys are replaced. A key the section lacks keeps its general value, while a
  // null in the section hides the general one.
  for (const auto& [key, value] : manifest.at("windows").items()) payload[key] = value;
  return payload;
}

Json UpdateChecker::_asMap(const std::optional<Json>& body) {
  if (!body) return Json::object();
  if (body->is_object()) return *body;
  if (body->is_string()) {
    // A body that arrived as text is decoded here. Text that is not JSON throws, whereas valid
    // JSON of another shape, such as an array, gives an empty object and so no version to offer.
    Json decoded = platform::parseJson(body->get_ref<const std::string&>());
    if (decoded.is_discarded()) throw std::runtime_error("manifest is not JSON");
    return decoded.is_object() ? decoded : Json::object();
  }
  return Json::object();
}

QCoro::Task<void> UpdateChecker::checkAndShow(QPointer<QObject> screen) {
  try {
    co_await _check(screen);
  } catch (...) {
    // Every failure ends the check silently.
  }
}

QCoro::Task<void> UpdateChecker::_check(QPointer<QObject> screen) {
  const QString address = AppConfig::updateManifestUrl().trimmed();
  if (address.isEmpty() || !screen) co_return;

  const Response response = co_await _manifestClient().get(address);
  const Json manifest = _asMap(response.data);
  const Json payload = _platformPayload(manifest);
  const QString version = trimmedText(payload, "version");
  const QString download = trimmedText(payload, "downloadUrl");
  if (version.isEmpty() || download.isEmpty()) co_return;

  const QString installedVersion = platform::VersionInfo::version();
  const int installedBuild = buildNumber(platform::VersionInfo::buildNumber());
  const int publishedBuild = payload.contains("build") ? buildNumber(jsonText(payload.at("build"))) : 0;
  // A higher build is enough when the versions are equal: 2.1.0 build 8 is offered over 2.1.0
  // build 7. A manifest without a build counts as build 0.
  if (!_isNewer(version, installedVersion) && publishedBuild <= installedBuild) co_return;
  // The screen may have been destroyed while the request was awaited; the QPointer is then null.
  if (!screen) co_return;

  const Json& mandatoryValue = payload.contains("mandatory") ? payload.at("mandatory") : Json();
  const bool mandatory = mandatoryValue == Json(true) || jsonText(mandatoryValue).toLower() == QStringLiteral("true");
  // The fallback to the manifest matters when the Windows section sets its notes to null, since
  // the merge has already carried over general notes it merely lacks.
  QString notes = payload.contains("notes") && !payload.at("notes").is_null() ? trimmedText(payload, "notes")
                                                                               : trimmedText(manifest, "notes");

  auto* prompter = platform::ServiceLocator::instance().tryFind<platform::Prompter>();
  if (!prompter) co_return;
  platform::Dialog dialog;
  dialog.title = QStringLiteral("Actualización disponible");
  dialog.message = notes.isEmpty() ? QStringLiteral("Hay una nueva versión de Vextora Desktop disponible.") : notes;
  const QString downloadLabel = QStringLiteral("Descargar actualización");
  dialog.buttons = mandatory ? QStringList{downloadLabel} : QStringList{QStringLiteral("Más tarde"), downloadLabel};
  dialog.dismissible = !mandatory;
  // Download is the last button in both layouts: index 0 when mandatory, 1 when "Más tarde"
  // precedes it.
  const int downloadIndex = static_cast<int>(dialog.buttons.size()) - 1;
  // The download button opens the browser and leaves the dialog up.
  dialog.onPress = [downloadIndex, download](int pressed) {
    if (pressed != downloadIndex) return false;
    openDownload(download);
    return true;
  };
  auto asking = prompter->ask(std::move(dialog));
  co_await std::move(asking);
}

}  // namespace backend
