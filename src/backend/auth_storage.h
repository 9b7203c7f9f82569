#pragma once

#include "json_text.h"

#include <QString>

#include <optional>

namespace backend {

// The login session in the key-value store: the access token ("auth_token")
// and its key ("auth_pkey"), kept only in protected form through the secret
// store, and the user data map ("user_data"), which never holds either.
// Every operation runs on the UI thread and completes at once.
class AuthStorage {
 public:
  AuthStorage() = delete;

  static std::optional<QString> getToken();
  static std::optional<QString> getPkey();
  // Throw std::runtime_error when the value cannot be stored.
  static void setToken(const QString& token);
  static void setPkey(const QString& key);
  // Removes the value (restoring an absent previous value).
  static void removeToken();
  static void removePkey();

  // The stored map (a stored JSON text of a map is decoded), or none.
  static std::optional<Json> getUserData();
  // Never fail; a failure is swallowed.
  static void setUserData(const Json& map);
  static void updateFields(const Json& map);
  // Throws std::runtime_error when the store cannot be written.
  static void clearAll();

  // Like setUserData, but throws std::runtime_error when it cannot be stored.
  static void storeUserData(const Json& map);

  // The three stored values as they are (the secrets stay protected), to put
  // a session back after a failed change.
  struct Snapshot {
    std::optional<Json> token;
    std::optional<Json> pkey;
    std::optional<Json> userData;
  };
  static Snapshot snapshot();
  static void restore(const Snapshot& snapshot);  // best effort

  static std::optional<QString> companyId();  // "ciadefault" as text
  static std::optional<QString> userId();     // "usr_id" as text
  static QString userName();                  // first names and surnames joined by a blank

  static constexpr const char* kTokenKey = "auth_token";
  static constexpr const char* kPkeyKey = "auth_pkey";
  static constexpr const char* kUserDataKey = "user_data";
};

}  // namespace backend
