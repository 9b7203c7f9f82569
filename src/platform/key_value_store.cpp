/*
 * Two process-wide JSON stores, each built on first use: the first is filled by start(), the
 * second loads itself when instance() finds it unloaded.
 */
#include "key_value_store.h"

#include "paths.h"

#include <QDir>

namespace platform {

JsonFileStore& KeyValueStore::instance() {
  static JsonFileStore store(QStringLiteral("KeyValueStore"));
  return store;
}

QString KeyValueStore::filePath() { return QDir(Paths::documentsDir()).filePath(QStringLiteral("GetStorage.gs")); }

void KeyValueStore::start() { instance().load(filePath()); }

JsonFileStore& PreferencesStore::instance() {
  static JsonFileStore store(QStringLiteral("PreferencesStore"));
  // Checked on every call, so reload() on a store not yet loaded reads the file here first.
  if (!store.isLoaded()) store.load(filePath());
  return store;
}

QString PreferencesStore::filePath() {
  return QDir(Paths::appSupportDir()).filePath(QStringLiteral("shared_preferences.json"));
}

void PreferencesStore::reload() { instance().load(filePath()); }

}  // namespace platform
