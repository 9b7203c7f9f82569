#pragma once

// What every fuzz target shares: the input as bytes, text, JSON or a file,
// and a set-up that keeps the run quiet and away from the user's folders.
#include "platform/json_nesting.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

using Json = nlohmann::ordered_json;

struct Input {
  const std::uint8_t* data;
  std::size_t size;

  std::string_view bytes() const { return {reinterpret_cast<const char*>(data), size}; }
  QString text() const { return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)); }
  // The input as outside JSON is read: parsed when it is JSON (within the
  // nesting bound), else kept as a text, as an answer that is not JSON arrives.
  Json json() const {
    Json parsed = platform::parseJson(bytes());
    return parsed.is_discarded() ? Json(std::string(bytes())) : parsed;
  }
  // The first byte picks a variant; the rest is the input proper.
  std::uint8_t pick() const { return size ? data[0] : 0; }
  Input rest() const { return size ? Input{data + 1, size - 1} : *this; }
};

// Every target starts here: log lines would flood the fuzzer's output, and
// nothing may touch the user's own folders (the secret key lives in one).
inline void setUp() {
  platform::setLogSink([](const QString&) {});
  static QTemporaryDir home;
  platform::Paths::setDocumentsDir(home.filePath(QStringLiteral("documents")));
  platform::Paths::setAppSupportDir(home.filePath(QStringLiteral("support")));
  platform::Paths::setConfigDir(home.filePath(QStringLiteral("config")));
}

// The input as the file `name` in a folder of the run, which holds nothing
// else (a file an earlier input left, moved aside or not, is removed).
inline QString inputFile(const QString& name, const Input& input) {
  static QTemporaryDir folder;
  const QDir dir(folder.path());
  for (const QString& left : dir.entryList(QDir::Files | QDir::Hidden)) QFile::remove(dir.filePath(left));
  QFile file(dir.filePath(name));
  if (file.open(QIODevice::WriteOnly)) file.write(reinterpret_cast<const char*>(input.data), qint64(input.size));
  return file.fileName();
}

}  // namespace fuzz
