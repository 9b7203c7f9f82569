/*
 * Resolves the user's folders: a non-empty override wins, otherwise orSystem() asks
 * QStandardPaths. Nothing is cached, so a changed override shows at the next call.
 */
#include "paths.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {
namespace {

struct Overrides {
  QString documents;
  QString appSupport;
  QString config;
};

Overrides& overrides() {
  static Overrides o;
  return o;
}

// `sub` is added to the system's folder only: an override of /tmp/h is returned as it is, while a
// base of /home/u/.local/share gives /home/u/.local/share/vextoradesktop.
QString orSystem(const QString& override, QStandardPaths::StandardLocation loc, const QString& sub) {
  if (!override.isEmpty()) return override;
  QString base = QStandardPaths::writableLocation(loc);
  // Qt returns an empty string when it cannot determine the location; joining `sub` to that would
  // give a relative path.
  if (base.isEmpty()) base = QDir::homePath();
  return sub.isEmpty() ? base : QDir(base).filePath(sub);
}

}  // namespace

QString Paths::documentsDir() {
  return orSystem(overrides().documents, QStandardPaths::DocumentsLocation, {});
}

QString Paths::appSupportDir() {
  return orSystem(overrides().appSupport, QStandardPaths::GenericDataLocation, QStringLiteral("vextoradesktop"));
}

QString Paths::configDir() {
  return orSystem(overrides().config, QStandardPaths::GenericConfigLocation, QStringLiteral("vextoradesktop"));
}

void Paths::setDocumentsDir(const QString& dir) { overrides().documents = dir; }
void Paths::setAppSupportDir(const QString& dir) { overrides().appSupport = dir; }
void Paths::setConfigDir(const QString& dir) { overrides().config = dir; }

QString Paths::asset(const QString& relative) { return QStringLiteral(":/assets/") + relative; }

}  // namespace platform
