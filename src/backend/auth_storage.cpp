#include "auth_storage.h"

#include "backend/session_events.h"
#include "db/disk_full.h"
#include "platform/json_nesting.h"
#include "platform/key_value_store.h"
#include "platform/log.h"

#include <QStringList>

#include <functional>

namespace backend {
namespace {

platform::JsonFileStore& box() { return platform::KeyValueStore::instance(); }

// Puts `value` (none: no entry) under `key`; false when the file was not written.
bool put(const char* key, const std::optional<Json>& value) {
  return value ? box().write(key, *value) : box().remove(key);
}

// Tells that the stored session changed.
void changed() { SessionEvents::instance().announceSessionChanged(); }

// Runs `write` for `key`; when the file could not be written the previous
// value goes back into memory (the file never took the new one) and the
// failure is raised, so that no caller goes on with a session that a restart
// would not find.
void keepOrThrow(const char* key, const std::function<bool()>& write) {
  const std::optional<Json> previous = box().read(key);
  if (write()) {
    changed();
    return;
  }
  put(key, previous);
  platform::logLine(QStringLiteral("[AuthStorage] \"%1\" no se pudo guardar en este equipo; se mantiene el valor anterior")
                        .arg(QString::fromLatin1(key)));
  throw SessionNotKept();
}

void removeOrThrow(const char* key) {
  keepOrThrow(key, [key] { return box().remove(key); });
}

std::optional<QString> textOf(const char* key) {
  const auto data = AuthStorage::getUserData();
  if (!data) return std::nullopt;
  auto it = data->find(key);
  if (it == data->end() || it->is_null()) return std::nullopt;
  return jsonText(*it);
}

}  // namespace

std::optional<QString> AuthStorage::getToken() { return box().readSecret(kTokenKey); }
std::optional<QString> AuthStorage::getPkey() { return box().readSecret(kPkeyKey); }
SessionNotKept::SessionNotKept() : SessionNotKept(message()) {}
SessionNotKept::SessionNotKept(const QString& text) : std::runtime_error(text.toStdString()) {}

QString SessionNotKept::message() { return db::diskFullMessage(QStringLiteral("No se pudo guardar la sesión")); }

QString SessionNotKept::logoutMessage() { return db::diskFullMessage(QStringLiteral("No se pudo cerrar la sesión")); }

void AuthStorage::setToken(const QString& token) {
  keepOrThrow(kTokenKey, [&] { return box().writeSecret(kTokenKey, token); });
}
void AuthStorage::setPkey(const QString& key) {
  keepOrThrow(kPkeyKey, [&] { return box().writeSecret(kPkeyKey, key); });
}

void AuthStorage::removeToken() { removeOrThrow(kTokenKey); }
void AuthStorage::removePkey() { removeOrThrow(kPkeyKey); }

std::optional<Json> AuthStorage::getUserData() {
  try {
    const auto stored = box().read(kUserDataKey);
    if (!stored) return std::nullopt;
    if (stored->is_object()) return *stored;
    if (stored->is_string()) {
      Json decoded = platform::parseJson(stored->get_ref<const std::string&>());
      if (decoded.is_object()) return decoded;
    }
  } catch (...) {
  }
  return std::nullopt;
}

void AuthStorage::setUserData(const Json& map) {
  keepOrThrow(kUserDataKey, [&] { return box().write(kUserDataKey, map); });
}

void AuthStorage::updateFields(const Json& map) {
  Json data = getUserData().value_or(Json::object());
  if (map.is_object()) {
    for (const auto& [key, value] : map.items()) data[key] = value;
  }
  setUserData(data);
}

void AuthStorage::clearAll() {
  const Snapshot before = snapshot();
  bool ok = box().remove(kTokenKey);
  ok = box().remove(kPkeyKey) && ok;
  ok = box().remove(kUserDataKey) && ok;
  if (ok) {
    changed();
    return;
  }
  // Memory gives the session back, so that it agrees with the file and the
  // next logout writes the removal again.
  restore(before);
  platform::logLine(QStringLiteral("[AuthStorage] la sesión no se pudo borrar en este equipo; se mantiene"));
  throw SessionNotKept(SessionNotKept::logoutMessage());
}

AuthStorage::Snapshot AuthStorage::snapshot() {
  return Snapshot{box().read(kTokenKey), box().read(kPkeyKey), box().read(kUserDataKey)};
}

void AuthStorage::restore(const Snapshot& snapshot) {
  const std::pair<const char*, const std::optional<Json>*> entries[] = {
      {kTokenKey, &snapshot.token}, {kPkeyKey, &snapshot.pkey}, {kUserDataKey, &snapshot.userData}};
  bool written = true;
  for (const auto& [key, value] : entries) written = put(key, *value) && written;
  changed();
  if (!written) {
    platform::logLine(QStringLiteral("[AuthStorage] la sesión anterior no se pudo volver a guardar en este equipo; "
                                     "queda en memoria hasta la próxima escritura"));
  }
}

std::optional<QString> AuthStorage::companyId() { return textOf("ciadefault"); }
std::optional<QString> AuthStorage::userId() { return textOf("usr_id"); }

QString AuthStorage::userName() {
  QStringList parts;
  for (const char* key : {"usr_nombre", "usr_apellido"}) {
    const QString value = textOf(key).value_or(QString());
    if (!value.isEmpty()) parts << value;
  }
  return parts.join(QLatin1Char(' '));
}

}  // namespace backend
