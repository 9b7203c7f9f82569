#pragma once

#include <QString>

namespace till {

// The cashier's remembered login: a flag, the login id and the password, each
// kept in the key-value store and in the preferences store. The password is
// written only through the secret store (protected for the current user),
// never in clear.
struct RememberedCredentials {
  bool rememberMe = false;
  QString loginId;
  QString password;

  static constexpr const char* kRememberKey = "rememberMe_shopping";
  static constexpr const char* kLoginKey = "email_shopping";
  static constexpr const char* kPasswordKey = "password_shopping";

  // Each value from the key-value store, else the preferences store, else
  // false or the empty text. A password that cannot be unprotected reads as
  // the empty text.
  static RememberedCredentials load();

  // With `rememberMe`: the flag, the trimmed login id and the protected
  // password in both stores. Without: the flag false and the other two keys
  // removed from both stores. Throws std::runtime_error when a store refuses
  // a write (the rest is still attempted).
  static void persist(bool rememberMe, const QString& loginId, const QString& password);
};

}  // namespace till
