#include "auth_storage.h"

#include "platform/json_nesting.h"
#include "platform/key_value_store.h"

#include <QStringList>

#include <stdexcept>

namespace backend {
namespace {

platform::JsonFileStore& box() { return platform::KeyValueStore::instance(); }

void writeSecretOrThrow(const char* key, const QString& value) {
  if (!box().writeSecret(key, value)) {
    throw std::runtime_error(std::string("no se pudo guardar ") + key);
  }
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
void AuthStorage::setToken(const QString& token) { writeSecretOrThrow(kTokenKey, token); }
void AuthStorage::setPkey(const QString& key) { writeSecretOrThrow(kPkeyKey, key); }

void AuthStorage::removeToken() {
  if (!box().remove(kTokenKey)) throw std::runtime_error("no se pudo borrar auth_token");
}
void AuthStorage::removePkey() {
  if (!box().remove(kPkeyKey)) throw std::runtime_error("no se pudo borrar auth_pkey");
}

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
  try {
    box().write(kUserDataKey, map);
  } catch (...) {
  }
}

void AuthStorage::updateFields(const Json& map) {
  try {
    Json data = getUserData().value_or(Json::object());
    if (map.is_object()) {
      for (const auto& [key, value] : map.items()) data[key] = value;
    }
    setUserData(data);
  } catch (...) {
  }
}

void AuthStorage::clearAll() {
  bool ok = box().remove(kTokenKey);
  ok = box().remove(kPkeyKey) && ok;
  ok = box().remove(kUserDataKey) && ok;
  if (!ok) throw std::runtime_error("no se pudo borrar la sesión");
}

void AuthStorage::storeUserData(const Json& map) {
  if (!box().write(kUserDataKey, map)) throw std::runtime_error("no se pudo guardar user_data");
}

AuthStorage::Snapshot AuthStorage::snapshot() {
  return Snapshot{box().read(kTokenKey), box().read(kPkeyKey), box().read(kUserDataKey)};
}

void AuthStorage::restore(const Snapshot& snapshot) {
  const std::pair<const char*, const std::optional<Json>*> entries[] = {
      {kTokenKey, &snapshot.token}, {kPkeyKey, &snapshot.pkey}, {kUserDataKey, &snapshot.userData}};
  for (const auto& [key, value] : entries) {
    if (*value) {
      box().write(key, **value);
    } else {
      box().remove(key);
    }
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
