#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <optional>

class QTimer;

namespace backend {
class ApiClient;
}
namespace platform {
class ProviderContainer;
}

namespace till {

// The cashier's login screen state: the two fields, the remembered-login
// flag, the field messages, and the two ways in (online against the back end,
// offline by PIN). Registered under the tag "log_in_controller" while the
// login screen is open. The screen draws the arrow and the shake of the
// password field from `arrowForward` and `passwordShakeRequested`.
class LogInController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kTag = "log_in_controller";
  // The module the point of sale logs in as.
  static constexpr const char* kModule = "cxcp25";

  // Takes the ApiClient from the service locator (none: the online login
  // reports a failure).
  LogInController();

  // Texts of the two fields and the flag, as the screen edits them.
  QString emailText;
  QString passwordText;
  bool rememberMe = false;
  // The field messages of the last validation; none when accepted.
  std::optional<QString> loginIdError;
  std::optional<QString> passwordError;
  // The arrow of "Ingresar" is forward while a login runs and after success.
  bool arrowForward = false;
  // The remembered password stands in the password field (or what was typed
  // over it without first emptying the field): it is never shown in clear.
  bool passwordRemembered = false;
  // While the PIN login is locked: when it opens again.
  std::optional<QDateTime> pinLockedUntil;
  // A PIN is being checked.
  bool pinChecking = false;
  // While the start could only register the in-memory stand-in for the local
  // database: what the page says (that it cannot be opened, and where). No
  // login goes on until a retry opens the file's database.
  std::optional<QString> databaseUnavailable;
  // A retry of the opening runs.
  bool databaseRetrying = false;

  // The login id validator.
  static std::optional<QString> validateLoginId(const QString& value);
  // The password validator (the text as typed); a refusal starts the shake.
  std::optional<QString> validatePassword(const QString& value);

  // The online login with the two field texts. True when the cashier is in and
  // the page was replaced by the data-loading page.
  QCoro::Task<bool> login(platform::ProviderContainer& container);
  // The offline PIN login; completes when done, refused or cancelled.
  QCoro::Task<void> loginOfflinePin();

  // The password field's text as the cashier edits it. Emptying the field
  // ends the hold of a remembered password.
  void setPasswordText(const QString& text);

  // Opens the file's database in the stand-in's place ("Reintentar"). True
  // when it is open; otherwise the page says so again.
  QCoro::Task<bool> retryDatabase();
  // Reads again whether the stand-in is registered.
  void refreshDatabaseState();
  // "No se pudo abrir la base de datos local en:", the path, and what to do.
  static QString databaseUnavailableMessage(const QString& path);

  // Reads the PIN lock again (the page shows its message until it ends).
  void refreshPinLock();
  std::optional<QString> pinLockMessage() const;

  // Writes or removes the remembered credentials by `rememberMe`.
  void persistRememberedData();
  // Puts the remembered credentials into the fields and the flag, and rebuilds.
  void applyRemembered();

  // The failure notice of the login (red).
  static void showError(const QString& message);

  // The wait after the arrow starts (tests shorten it).
  static void setArrowDelayMs(int ms);

 signals:
  void changed();
  void passwordShakeRequested();

 private:
  bool validateForm();
  void setArrow(bool forward);
  QCoro::Task<bool> _afterAuthentication(platform::ProviderContainer& container, QString loginId);

  backend::ApiClient* _apiClient = nullptr;
  QTimer* _pinLockTimer = nullptr;
};

}  // namespace till
