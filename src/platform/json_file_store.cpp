#include "json_file_store.h"

#include "json_nesting.h"
#include "log.h"
#include "secret_store.h"
#include "whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

JsonFileStore::JsonFileStore(QString label) : _label(std::move(label)) {}

void JsonFileStore::load(const QString& path) {
  _path = path;
  _data = Json::object();
  _loaded = true;
  _unsaved = false;
  _unreadableSecretLogged = false;
  // What a write cut short left beside the file; the file keeps its previous content.
  if (!path.isEmpty()) removeStrayWrites(path);
  QFile file(path);
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) {
    logLine(QStringLiteral("[%1] cannot open %2: %3; starting empty").arg(_label, path, file.errorString()));
    return;
  }
  const QByteArray bytes = file.readAll();
  file.close();
  // Nested too deeply to be written back out safely counts as unreadable too.
  Json parsed = parseJson(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (!parsed.is_discarded() && parsed.is_object()) {
    _data = std::move(parsed);
    return;
  }
  const QString aside =
      path + QStringLiteral(".corrupt-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  if (QFile::rename(path, aside)) {
    logLine(QStringLiteral("[%1] unreadable store file moved to %2; starting empty").arg(_label, aside));
  } else {
    logLine(QStringLiteral("[%1] unreadable store file %2 could not be moved aside; starting empty").arg(_label, path));
  }
}

std::optional<JsonFileStore::Json> JsonFileStore::read(const std::string& key) const {
  auto it = _data.find(key);
  if (it == _data.end()) return std::nullopt;
  return *it;
}

QString JsonFileStore::readString(const std::string& key) const {
  auto it = _data.find(key);
  if (it == _data.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

bool JsonFileStore::hasData(const std::string& key) const { return _data.contains(key); }

bool JsonFileStore::write(const std::string& key, Json value) {
  _data[key] = std::move(value);
  return flush();
}

bool JsonFileStore::remove(const std::string& key) {
  if (_data.erase(key) == 0 && !_unsaved) return true;
  return flush();
}

bool JsonFileStore::erase() {
  _data = Json::object();
  return flush();
}

bool JsonFileStore::writeSecret(const std::string& key, const QString& clear) {
  const auto sealed = secretStore().protect(clear.toUtf8());
  if (!sealed) {
    logLine(QStringLiteral("[%1] a secret could not be protected and was not stored").arg(_label));
    return false;
  }
  return write(key, sealed->toBase64().toStdString());
}

std::optional<QString> JsonFileStore::readSecret(const std::string& key) const {
  auto it = _data.find(key);
  if (it == _data.end() || !it->is_string()) return std::nullopt;
  const QByteArray sealed = QByteArray::fromBase64(QByteArray::fromStdString(it->get<std::string>()));
  const auto clear = secretStore().unprotect(sealed);
  if (!clear) {
    // Sealed under another key (the key file was replaced) or damaged: said
    // once, so that a session that seems forgotten has a reason in the log.
    if (!_unreadableSecretLogged) {
      _unreadableSecretLogged = true;
      logLine(QStringLiteral("[%1] stored secrets cannot be read with the current secret key; they read as absent")
                  .arg(_label));
    }
    return std::nullopt;
  }
  return QString::fromUtf8(*clear);
}

bool JsonFileStore::flush() {
  if (_path.isEmpty()) return false;
  QDir().mkpath(QFileInfo(_path).absolutePath());
  const std::string text = _data.dump();
  // All or nothing: a write that cannot finish (a full disk) leaves the
  // previous file whole, and the values stay in memory for the next write.
  if (const std::optional<QString> failure =
          writeWholeFile(_path, QByteArray(text.data(), static_cast<qsizetype>(text.size())))) {
    logLine(QStringLiteral("[%1] cannot write %2: %3").arg(_label, _path, *failure));
    _unsaved = true;
    return false;
  }
  _unsaved = false;
  return true;
}

}  // namespace platform
