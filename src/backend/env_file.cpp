/*
 * Parses settings text, given as a string or read whole from a file as UTF-8, into a map that
 * answers the lookups.
 */
#include "env_file.h"

#include <QFile>

#include <stdexcept>

namespace backend {

EnvFile EnvFile::load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(QStringLiteral("no se puede leer %1: %2").arg(path, file.errorString()).toStdString());
  }
  return parse(QString::fromUtf8(file.readAll()));
}

EnvFile EnvFile::parse(const QString& text) {
  EnvFile env;
  for (QString line : text.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
    const int eq = line.indexOf(QLatin1Char('='));
    // Skips a line without "=" (-1) or starting with it (0).
    if (eq <= 0) continue;
    // Only the key is trimmed: "A = b" stores " b" under "A". A repeated key keeps its last value.
    env._values[line.left(eq).trimmed()] = line.mid(eq + 1);
  }
  return env;
}

std::optional<QString> EnvFile::get(const QString& key) const {
  auto it = _values.find(key);
  if (it == _values.end()) return std::nullopt;
  return it->second;
}

QString EnvFile::get(const QString& key, const QString& fallback) const { return get(key).value_or(fallback); }

}  // namespace backend
