/*
 * Keeps the remembered login in two stores that are written alike, with the key-value store taking
 * precedence on reading. load() settles each of the three values separately, so the flag may come
 * from one store and the login id from the other. A flag or login id of the wrong type counts as
 * absent, which lets the other store answer.
 */
#include "till/remembered_credentials.h"

#include "platform/key_value_store.h"

#include <optional>
#include <stdexcept>

namespace till {

namespace {

using platform::JsonFileStore;

std::optional<bool> flagIn(const JsonFileStore& store) {
  const auto value = store.read(RememberedCredentials::kRememberKey);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<QString> textIn(const JsonFileStore& store, const char* key) {
  const auto value = store.read(key);
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

// A stored password that is not a protected value (or cannot be unprotected)
// counts as absent in that store.
std::optional<QString> passwordIn(const JsonFileStore& store) {
  if (!store.hasData(RememberedCredentials::kPasswordKey)) return std::nullopt;
  return store.readSecret(RememberedCredentials::kPasswordKey);
}

bool writeTo(JsonFileStore& store, bool rememberMe, const QString& loginId, const QString& password) {
  bool ok = store.write(RememberedCredentials::kRememberKey, rememberMe);
  if (rememberMe) {
    // The call stands to the left of `&& ok` so that it runs even after an earlier failure; the
    // other way round, short-circuiting would skip the remaining writes.
    ok = store.write(RememberedCredentials::kLoginKey, loginId.trimmed().toStdString()) && ok;
    ok = store.writeSecret(RememberedCredentials::kPasswordKey, password) && ok;
  } else {
    ok = store.remove(RememberedCredentials::kLoginKey) && ok;
    ok = store.remove(RememberedCredentials::kPasswordKey) && ok;
  }
  return ok;
}

}  // namespace

RememberedCredentials RememberedCredentials::load() {
  const JsonFileStore& box = platform::KeyValueStore::instance();
  const JsonFileStore& prefs = platform::PreferencesStore::instance();
  RememberedCredentials found;
  found.rememberMe = flagIn(box).value_or(flagIn(prefs).value_or(false));
  // Only an absent value falls through to the preferences. An empty text in the first store is a
  // value and wins.
  found.loginId = textIn(box, kLoginKey).value_or(textIn(prefs, kLoginKey).value_or(QString()));
  auto password = passwordIn(box);
  if (!password) password = passwordIn(prefs);
  found.password = password.value_or(QString());
  return found;
}

void RememberedCredentials::persist(bool rememberMe, const QString& loginId, const QString& password) {
  // Both stores are written before either result is tested, so a refusal by the first does not
  // keep the second from being written.
  const bool inBox = writeTo(platform::KeyValueStore::instance(), rememberMe, loginId, password);
  const bool inPrefs = writeTo(platform::PreferencesStore::instance(), rememberMe, loginId, password);
  if (!inBox || !inPrefs) throw std::runtime_error("no se pudieron guardar los datos recordados");
}

}  // namespace till
