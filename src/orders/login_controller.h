#pragma once

#include "backend/json_text.h"

#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace backend {
class ApiClient;
}
namespace platform {
class ProviderContainer;
}

namespace orders {

// The order area's login: checks the form, logs in online for the order
// module, fetches the salesperson's name and supervisor, writes the user's
// local `usuarios` row, keeps or forgets the remembered login, sets the login
// state (which the background synchronisation follows) and replaces the login
// page with the order area's shell. There is no offline login here.
class LoginController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kTag = "login_controller";
  static constexpr const char* kRememberKey = "rememberMe_shopping_manager";
  static constexpr const char* kLoginKey = "email_shopping_manager";
  static constexpr const char* kPasswordKey = "password_shopping_manager";
  static constexpr const char* kShellRoute = "/shopping-manager-full-app";
  // Accepted password lengths. The back end decides whether a password is
  // right; the field only refuses what cannot be one (the message names 6).
  static constexpr int kMinPassword = 4;
  static constexpr int kMaxPassword = 100;

  // `shellPage` makes the page that replaces the login after success. The
  // ApiClient is taken from the service locator now, when there is one.
  explicit LoginController(std::function<QWidget*()> shellPage);

  QString loginText;
  QString passwordText;
  bool rememberMe = false;
  bool passwordVisible() const { return _passwordVisible; }
  bool isLoading() const { return _isLoading; }
  bool isDisposed() const { return _isDisposed; }
  // The field messages of the last validation, none when the field passed.
  const std::optional<QString>& loginError() const { return _loginError; }
  const std::optional<QString>& passwordError() const { return _passwordError; }

  static std::optional<QString> validateLogin(const QString& text);
  static std::optional<QString> validatePassword(const QString& text);

  // Fills the fields from the remembered login (key-value store first, then
  // the preferences store).
  void loadRememberedData();
  // True when the back end accepted the login and nothing unguarded failed
  // afterwards. A screen closed while the login runs does not stop what
  // outlives it (user row, remembered login, login state); only the steps
  // that touch the screen are left out.
  QCoro::Task<bool> login(platform::ProviderContainer& container);
  // Stores or forgets the remembered login. A password that the secret store
  // cannot protect is not remembered (the login and the box are), and
  // `persistRememberedData` says so in a notice.
  void persistRememberedData();
  static void persistRememberedData(bool remember, const QString& login, const QString& password);
  void toggle();
  void setRememberMe(bool value);
  void onClose();

  // A failure notice titled "Error de conexión! Login fallido".
  static void showError(const QString& message);

 signals:
  void changed();

 private:
  // The steps after an accepted login that outlive the screen; never touches
  // the controller. False, with nothing written, when a logout came while
  // they waited for the back end.
  static QCoro::Task<bool> keepSession(platform::ProviderContainer& container, QString login, QString password,
                                       bool remember);
  void finish();
  // A red notice at the bottom for 4 seconds.
  static void showFailure(const QString& title, const QString& message);

  std::function<QWidget*()> _shellPage;
  backend::ApiClient* _apiClient = nullptr;
  bool _passwordVisible = false;
  bool _isLoading = false;
  bool _isDisposed = false;
  std::optional<QString> _loginError;
  std::optional<QString> _passwordError;
};

}  // namespace orders
