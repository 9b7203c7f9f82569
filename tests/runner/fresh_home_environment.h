// The environment of a copy of the program started by a test: the offscreen
// platform and a home of its own, with none of the user's folders set, so
// that its stores land in that home.
#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace runnertest {

inline QProcessEnvironment freshHomeEnvironment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("HOME"), home);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR"}) {
    env.remove(QString::fromLatin1(name));
  }
  return env;
}

}  // namespace runnertest
