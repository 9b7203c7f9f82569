/*
 * Runs the login as a coroutine that can outlive its screen. `login` checks the fields, copies
 * what it needs, asks the back end and passes an accepted login to `keepSession`, which writes the
 * user row, the remembered data and the login state; only then is the shell opened. After a wait,
 * a session ticket tells whether a logout came in between, and a guarded pointer with the disposed
 * flag tells whether the screen may still be touched. The remembered login is kept in two stores,
 * and reading prefers the first.
 */
#include "orders/login_controller.h"

#include "backend/api_client.h"
#include "backend/api_service.h"
#include "backend/auth_service.h"
#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "backend/module_codes.h"
#include "backend/session_events.h"
#include "backend/sync/sync_log.h"
#include "db/app_database.h"
#include "db/db_instance.h"
#include "orders/user_row.h"
#include "platform/key_value_store.h"
#include "platform/log.h"
#include "platform/navigator.h"
#include "platform/notices.h"
#include "platform/service_locator.h"
#include "platform/wait.h"

#include <QPointer>

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace orders {
namespace {

QString errorText(std::exception_ptr failure) { return backend::failureText(std::move(failure)); }

// A text entry of the session map; empty when missing.
QString sessionText(const backend::Json& session, const char* key) {
  const auto it = session.find(key);
  if (it == session.end() || it->is_null()) return QString();
  return backend::jsonText(*it);
}

// The picture number of the session: 0 when missing; fails when it is not a whole number.
qint64 sessionPicture(const backend::Json& session) {
  const auto it = session.find("archivo");
  if (it == session.end() || it->is_null()) return 0;
  // A whole number may also arrive as a float: 7.0 gives 7, while 7.5 or a text throws.
  // `keepSession` catches that, and the user row is then not written.
  if (it->is_number_integer() || it->is_number_unsigned()) return it->get<qint64>();
  if (it->is_number_float()) {
    const double v = it->get<double>();
    if (std::trunc(v) == v && std::isfinite(v)) return static_cast<qint64>(v);
  }
  throw std::runtime_error("archivo no es un número entero: " + backend::jsonText(*it).toStdString());
}

std::optional<backend::Json> remembered(const char* key) {
  if (auto value = platform::KeyValueStore::instance().read(key)) return value;
  return platform::PreferencesStore::instance().read(key);
}

std::optional<QString> rememberedSecret(const char* key) {
  // The presence of the key decides, not the outcome of reading it: once the first store has an
  // entry, the second is not asked.
  if (platform::KeyValueStore::instance().hasData(key)) return platform::KeyValueStore::instance().readSecret(key);
  return platform::PreferencesStore::instance().readSecret(key);
}

}  // namespace

LoginController::LoginController(std::function<QWidget*()> shellPage) : _shellPage(std::move(shellPage)) {
  // May be null. The constructor accepts that, and `login` reports it as a failure when it needs
  // the client.
  _apiClient = platform::ServiceLocator::instance().tryFind<backend::ApiClient>();
}

std::optional<QString> LoginController::validateLogin(const QString& text) {
  // Text made only of spaces counts as empty, since the login is sent trimmed.
  if (text.trimmed().isEmpty()) return QStringLiteral("Por favor ingresa tu correo electrónico o ID");
  return std::nullopt;
}

std::optional<QString> LoginController::validatePassword(const QString& text) {
  // Tested before the length, so an empty field gets its own message.
  if (text.isEmpty()) return QStringLiteral("Por favor ingresa tu contraseña");
  if (text.size() < kMinPassword || text.size() > kMaxPassword) {
    return QStringLiteral("La contraseña debe tener entre 6 y 100 caracteres");
  }
  return std::nullopt;
}

void LoginController::loadRememberedData() {
  const auto remember = remembered(kRememberKey);
  // A stored value of the wrong type is treated as missing: the box stays off and the login empty,
  // where `get` would throw on it.
  rememberMe = remember && remember->is_boolean() && remember->get<bool>();
  const auto login = remembered(kLoginKey);
  loginText = login && login->is_string() ? QString::fromStdString(login->get<std::string>()) : QString();
  passwordText = rememberedSecret(kPasswordKey).value_or(QString());
  // Sent once, after all three values are set, so that a listener never shows a half-filled form.
  emit changed();
}

void LoginController::toggle() {
  _passwordVisible = !_passwordVisible;
  emit changed();
}

void LoginController::setRememberMe(bool value) {
  rememberMe = value;
  emit changed();
}

// The controller is shared and may live on after its screen, so a flag is needed besides the
// guarded pointer in `login`.
void LoginController::onClose() { _isDisposed = true; }

void LoginController::showError(const QString& message) {
  showFailure(QStringLiteral("Error de conexión! Login fallido"), message);
}

void LoginController::showFailure(const QString& title, const QString& message) {
  // Static and found through the locator, so a failure can still be told after the login screen
  // has gone. Without a notice service it is only logged.
  auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>();
  if (!notices) {
    platform::logLine(QStringLiteral("LoginController snackbar skipped: overlay context not ready."));
    return;
  }
  // `login` calls this from its catch blocks; an exception leaving here would escape the
  // coroutine's own handling and skip `finish`.
  try {
    notices->show(platform::Notice{.title = title,
                                   .message = message,
                                   .position = platform::Notice::Position::Bottom,
                                   .durationMs = 4000,
                                   .background = QColor(Qt::red),
                                   .foreground = QColor(Qt::white)});
  } catch (...) {
    platform::logLine(QStringLiteral("LoginController snackbar error: ") + errorText(std::current_exception()));
  }
}

void LoginController::persistRememberedData() { persistRememberedData(rememberMe, loginText, passwordText); }

// Works on its arguments alone, which lets `keepSession` call it when the controller no longer
// exists.
void LoginController::persistRememberedData(bool remember, const QString& login, const QString& password) {
  bool passwordKept = true;
  bool written = true;
  for (platform::JsonFileStore* store : {&platform::KeyValueStore::instance(), &platform::PreferencesStore::instance()}) {
    if (remember) {
      // The call stands left of `&&` so that it runs even after an earlier write failed; the other
      // way round, one failure would skip all later writes.
      written = store->write(kRememberKey, true) && written;
      written = store->write(kLoginKey, login.trimmed().toStdString()) && written;
      // Here a failure does stop the rest: once one store cannot protect the password, the next is
      // not tried.
      if (passwordKept) passwordKept = store->writeSecret(kPasswordKey, password);
    } else {
      written = store->write(kRememberKey, false) && written;
      written = store->remove(kLoginKey) && written;
      written = store->remove(kPasswordKey) && written;
    }
  }
  // The login goes on: what was not written is asked for again next time.
  if (!written) platform::logLine(QStringLiteral("persistRememberedData warning: los datos recordados no se pudieron "
                                                 "guardar en este equipo"));
  if (passwordKept) return;
  // Never in clear: the password is forgotten in both stores, and the user is told once.
  for (platform::JsonFileStore* store : {&platform::KeyValueStore::instance(), &platform::PreferencesStore::instance()}) {
    // Both are cleared because the first store may have taken the password before the second
    // refused it, and an older one may still lie there.
    store->remove(kPasswordKey);
  }
  platform::logLine(QStringLiteral("La clave no se puede proteger en este equipo: no se recuerda"));
  if (auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>()) {
    notices->show(platform::Notice{.title = QStringLiteral("Recordar mis datos"),
                                   .message = QStringLiteral("No se pudo guardar la clave de forma segura en este "
                                                             "equipo: se recuerda solo el usuario."),
                                   .position = platform::Notice::Position::Bottom,
                                   .durationMs = 4000});
  }
}

void LoginController::finish() {
  _isLoading = false;
  emit changed();
}

QCoro::Task<bool> LoginController::login(platform::ProviderContainer& container) {
  // A second press while a login runs, or a call after closing, ends here without a signal. The
  // loading flag is set before the first wait, so two logins of one controller cannot overlap.
  if (_isLoading || _isDisposed) co_return false;
  _isLoading = true;
  emit changed();
  // Both fields are checked before deciding, so both messages can show together. `finish` sends
  // the `changed` that displays them.
  _loginError = validateLogin(loginText);
  _passwordError = validatePassword(passwordText);
  if (_loginError || _passwordError) {
    finish();
    co_return false;
  }
  QPointer<LoginController> self(this);
  // What the login keeps once the screen may be gone.
  const QString login = loginText.trimmed();
  const QString password = passwordText;
  const bool remember = rememberMe;
  backend::ApiClient* apiClient = _apiClient;
  // Two conditions: the controller still exists, and its screen has not closed. The pointer is
  // tested first, since the flag belongs to the controller.
  const auto screenShown = [&self] { return self && !self->_isDisposed; };
  // A logout before the answers are in ends this login: nothing is written after it.
  const backend::SessionTicket ticket;
  try {
    co_await platform::waitFor(std::chrono::milliseconds(300));
    if (!self) co_return false;  // closed before anything was sent
    if (!apiClient) throw std::runtime_error("ApiClient no registrado");
    // Lives in the coroutine's frame across the wait, so that it can still be asked below why the
    // login was refused.
    backend::AuthService auth(*apiClient);
    auto call = auth.login(login, password.trimmed(), QString::fromLatin1(backend::modules::kOrders), container);
    const bool accepted = co_await std::move(call);
    // Comes before the look at the answer: after a logout neither a refusal nor a success matters,
    // and no notice is shown.
    if (ticket.ended()) {
      if (screenShown()) finish();
      co_return false;
    }
    if (!accepted) {
      // A session the disk could not take is no matter of the credentials.
      if (auth.sessionNotKept()) {
        showFailure(QStringLiteral("Error"), backend::SessionNotKept::message());
      } else {
        showError(QStringLiteral("Usuario o clave incorrectos"));
      }
      if (screenShown()) finish();
      co_return false;
    }
  } catch (...) {
    showError(QStringLiteral("Error de conexión o autenticación: ") + errorText(std::current_exception()));
    if (screenShown()) finish();
    co_return false;
  }
  try {
    // Finished before the shell is made, so the new page starts with the login state already set.
    auto keeping = keepSession(container, login, password, remember);
    const bool kept = co_await std::move(keeping);
    if (!kept) {
      if (screenShown()) finish();
      co_return false;
    }
    if (screenShown()) {
      auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>();
      if (!navigator) throw std::runtime_error("Navigator no registrado");
      // From here a missing navigator or page gives a notice and false, but what `keepSession`
      // stored stays.
      QWidget* shell = _shellPage ? _shellPage() : nullptr;
      if (!shell) throw std::runtime_error("la pantalla principal de órdenes no está disponible");
      navigator->replace(shell, QString::fromLatin1(kShellRoute));
    }
  } catch (...) {
    showError(QStringLiteral("Error de conexión o autenticación: ") + errorText(std::current_exception()));
    if (screenShown()) finish();
    co_return false;
  }
  // Asked afresh, because replacing the page may have closed this screen.
  if (screenShown()) finish();
  co_return true;
}

// The texts are taken by value: a coroutine's reference parameters could dangle after its first
// wait. The container is a reference and must outlive the task.
QCoro::Task<bool> LoginController::keepSession(platform::ProviderContainer& container, QString login,
                                               QString password, bool remember) {
  const backend::SessionTicket ticket;
  // Guarded: a failure here is logged and the login goes on.
  try {
    const backend::Json session = backend::AuthStorage::getUserData().value_or(backend::Json::object());
    UserRowValues values;
    values.login = login;
    // A missing or null company becomes "000"; other values are turned into text.
    values.company = session.contains("ciadefault") && !session["ciadefault"].is_null()
                         ? backend::jsonText(session["ciadefault"])
                         : QStringLiteral("000");
    values.nombres = sessionText(session, "usr_nombre");
    values.apellidos = sessionText(session, "usr_apellido");
    values.archivo = sessionPicture(session);
    // A guard of its own: when the salesperson's data cannot be fetched, the row is still written
    // without it. A failure outside this block skips the row.
    try {
      std::shared_ptr<backend::ApiService> api = container.read(backend::apiServiceProvider);
      auto call = api->getParamsVendedor();
      const backend::Json params = co_await std::move(call);
      values.vendedor = sessionText(params, "ven_nombre");
      values.supervisor = sessionText(params, "ven_supervisor");
    } catch (...) {
      platform::logLine(QStringLiteral("Error obteniendo parámetros de vendedor: ") +
                        errorText(std::current_exception()));
    }
    auto readDb = container.readAsync(db::appDatabaseProvider);
    std::shared_ptr<db::AppDatabase> database = co_await std::move(readDb);
    // The last look at the ticket before the write, since both the request and the opening of the
    // database may have taken time.
    if (!ticket.ended()) writeUserRow(*database, values);
  } catch (...) {
    platform::logLine(QStringLiteral("Post-login warning (no bloquea acceso): ") + errorText(std::current_exception()));
  }
  // Asked again outside the guard, because a failure above also leads here and would otherwise go
  // on to store the login after a logout.
  if (ticket.ended()) {
    // Logged out while the answers were on their way: the login ends here.
    platform::logLine(QStringLiteral("Sesión cerrada durante el login de órdenes; no se guarda nada más"));
    co_return false;
  }
  // Before the login state, whose followers may start work as soon as it turns true. It uses the
  // values passed in, not the fields, which may have been edited since.
  persistRememberedData(remember, login, password);
  container.setState(backend::isLoggedInProvider, true);
  co_return true;
}

}  // namespace orders
