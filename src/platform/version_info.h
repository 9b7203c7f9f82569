#pragma once

#include <QString>

namespace platform {

// The application's version, set once in the build.
struct VersionInfo {
  static QString version();      // "1.0.2"
  static QString buildNumber();  // "11"
};

}  // namespace platform
