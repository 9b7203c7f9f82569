#pragma once

// Sets an environment variable to a text (a path, an address) as a user's
// environment holds it and the program reads it (qEnvironmentVariable).
// Windows keeps the environment in UTF-16: qputenv's bytes would go through
// the ANSI code page there and reach the program as other letters.
#include <QString>

#ifdef _WIN32
#include <cstdlib>
#else
#include <QtGlobal>
#endif

namespace testsupport {

inline void setEnvironmentText(const char* name, const QString& value) {
#ifdef _WIN32
  _wputenv_s(QString::fromLatin1(name).toStdWString().c_str(), value.toStdWString().c_str());
#else
  qputenv(name, value.toLocal8Bit());
#endif
}

}  // namespace testsupport
