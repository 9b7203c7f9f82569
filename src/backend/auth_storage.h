#pragma once

#include "json_text.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace backend {

// A session change that could not be written to the key-value store's file (a
// full disk, a secret that cannot be protected). The store is left as it was,
// in memory too. what() is the text for the user: message() for a session
// that was to be stored, logoutMessage() for one that was to be cleared.
class SessionNotKept : public std::runtime_error {
 public:
  SessionNotKept();
  explicit SessionNotKept(const QString& text);
  static QString message();
  static QString logoutMessage();
  QString text() const { return QString::fromUtf8(what()); }
};

// The login session in the key-value store: the access token ("auth_token")
// and its key ("auth_pkey"), kept only in protected form through the secret
// store, and the user data map ("user_data"), which never holds either.
// Every operation runs on the UI thread and completes at once.
class AuthStorage {
 public:
  AuthStorage() = delete;

  static std::optional<QString> getToken();
  static std::optional<QString> getPkey();
  // The setters below throw SessionNotKept when the value cannot be stored;
  // the previous value then stays, in memory as in the file.
  static void setToken(const QString& token);
  static void setPkey(const QString& key);
  // Remove the value; throw SessionNotKept (the value stays) when the file
  // cannot be written.
  static void removeToken();
  static void removePkey();

  // The stored map (a stored JSON text of a map is decoded), or none.
  static std::optional<Json> getUserData();
  static void setUserData(const Json& map);
  // Merges the entries into the stored map.
  static void updateFields(const Json& map);
  // Removes token, key and user data. When the file cannot be written all
  // three stay, in memory as in the file, and SessionNotKept (logoutMessage())
  // is thrown: a restart never finds a session this run has dropped.
  static void clearAll();

  // The three stored values as they are (the secrets stay protected), to put
  // a session back after a failed change.
  struct Snapshot {
    std::optional<Json> token;
    std::optional<Json> pkey;
    std::optional<Json> userData;
  };
  static Snapshot snapshot();
  // Best effort: the values are back in memory at once; a file that cannot
  // be written is logged and takes them at the store's next write.
  static void restore(const Snapshot& snapshot);

  static std::optional<QString> companyId();  // "ciadefault" as text
  static std::optional<QString> userId();     // "usr_id" as text
  static QString userName();                  // first names and surnames joined by a blank

  static constexpr const char* kTokenKey = "auth_token";
  static constexpr const char* kPkeyKey = "auth_pkey";
  static constexpr const char* kUserDataKey = "user_data";
};

}  // namespace backend
