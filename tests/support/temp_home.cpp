/*
 * Points process-wide paths, stores and containers at a temporary folder and empties them again
 * when the home ends. As these settings are global, two homes alive at once would overwrite each
 * other's. Log lines may arrive from any thread, so each access to the captured list takes the
 * mutex.
 */
#include "temp_home.h"

#include "platform/key_value_store.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/provider_container.h"
#include "platform/secret_store.h"
#include "platform/service_locator.h"

#include <QDir>
#include <QDirIterator>

namespace testsupport {

TempHome::TempHome() {
  QDir root(_dir.path());
  root.mkpath(QStringLiteral("Documents"));
  root.mkpath(QStringLiteral("support"));
  root.mkpath(QStringLiteral("config"));
  platform::Paths::setDocumentsDir(documents());
  platform::Paths::setAppSupportDir(appSupport());
  platform::Paths::setConfigDir(config());
  platform::setSecretStore(nullptr);
  platform::ServiceLocator::instance().reset();
  platform::ProviderContainer::root().clear();
  // The stores start only once the paths above lead into the new home.
  platform::KeyValueStore::start();
  platform::PreferencesStore::reload();
  // Installed last, so lines logged during the set-up above are not captured.
  platform::setLogSink([this](const QString& line) {
    std::lock_guard lock(_logMutex);
    _log << line;
  });
}

TempHome::~TempHome() {
  // The sink captured `this` and must not outlive the home.
  platform::setLogSink(nullptr);
  platform::ServiceLocator::instance().reset();
  platform::ProviderContainer::root().clear();
  platform::setSecretStore(nullptr);
  // The folder itself is removed after this body, with its QTemporaryDir member, when the paths no
  // longer name it.
  platform::Paths::setDocumentsDir({});
  platform::Paths::setAppSupportDir({});
  platform::Paths::setConfigDir({});
}

QString TempHome::documents() const { return QDir(_dir.path()).filePath(QStringLiteral("Documents")); }
QString TempHome::appSupport() const { return QDir(_dir.path()).filePath(QStringLiteral("support")); }
QString TempHome::config() const { return QDir(_dir.path()).filePath(QStringLiteral("config")); }

QStringList TempHome::allFiles() const {
  QStringList files;
  QDirIterator it(_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  return files;
}

QStringList TempHome::logLines() const {
  std::lock_guard lock(_logMutex);
  return _log;
}

bool TempHome::logged(const QString& fragment) const {
  std::lock_guard lock(_logMutex);
  for (const auto& line : _log) {
    if (line.contains(fragment)) return true;
  }
  return false;
}

void TempHome::clearLog() {
  std::lock_guard lock(_logMutex);
  _log.clear();
}

}  // namespace testsupport
