#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace platform {

// A map of JSON values held in memory and written out, atomically, as one JSON
// file after every change. A file that cannot be read (not a JSON object, or
// nested deeper than kMaxJsonNesting) is renamed aside (its bytes are kept),
// the store starts empty and a log line says so.
class JsonFileStore {
 public:
  using Json = nlohmann::ordered_json;

  // `path` may be empty until `load`; `label` names the store in log lines.
  explicit JsonFileStore(QString label);

  // Reads the file at `path` (missing file: empty store). Always succeeds.
  void load(const QString& path);
  bool isLoaded() const { return _loaded; }
  QString path() const { return _path; }

  std::optional<Json> read(const std::string& key) const;
  QString readString(const std::string& key) const;  // empty when absent or not a string
  bool hasData(const std::string& key) const;

  // Each change is written through at once. Returns false when the file could
  // not be written; the in-memory value is kept either way, and the file takes
  // it at the next write. Removing a key that memory no longer holds writes
  // too while an earlier write failed: the file may still hold it.
  bool write(const std::string& key, Json value);
  bool remove(const std::string& key);
  bool erase();
  // Writes what is in memory out again (after a write that failed).
  bool save() { return flush(); }

  // Secrets: stored only in protected form (see SecretStore). A value that
  // cannot be unprotected reads as absent; the first such read after a load
  // is logged.
  bool writeSecret(const std::string& key, const QString& clear);
  std::optional<QString> readSecret(const std::string& key) const;

  const Json& all() const { return _data; }

 private:
  bool flush();

  QString _label;
  QString _path;
  Json _data = Json::object();
  bool _loaded = false;
  // The last write of the file failed: memory holds what the file does not.
  bool _unsaved = false;
  mutable bool _unreadableSecretLogged = false;
};

}  // namespace platform
