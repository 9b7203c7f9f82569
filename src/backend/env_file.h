#pragma once

#include <QString>

#include <map>
#include <optional>

namespace backend {

// A KEY=VALUE configuration file: one pair a line; blank lines and lines
// starting with "#" are skipped; the value is everything after the first "=".
class EnvFile {
 public:
  // Throws std::runtime_error when the file cannot be read.
  static EnvFile load(const QString& path);
  static EnvFile parse(const QString& text);

  std::optional<QString> get(const QString& key) const;
  QString get(const QString& key, const QString& fallback) const;

 private:
  std::map<QString, QString> _values;
};

}  // namespace backend
