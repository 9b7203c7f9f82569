#pragma once

#include <QString>

namespace platform {

// Well-known folders of the current user. Each can be overridden (tests point
// them at a temporary home); an empty override restores the system's folder.
class Paths {
 public:
  static QString documentsDir();
  static QString appSupportDir();
  static QString configDir();

  static void setDocumentsDir(const QString& dir);
  static void setAppSupportDir(const QString& dir);
  static void setConfigDir(const QString& dir);

  // Path of a bundled asset, e.g. asset("lang/en.json"). Assets are compiled
  // into the application module as Qt resources under ":/assets/".
  static QString asset(const QString& relative);
};

}  // namespace platform
