#include "till/log_in_controller.h"

#include "till/feedback.h"
#include "till/offline_pin.h"
#include "till/pin_lock.h"
#include "till/remembered_credentials.h"
#include "backend/start_data.h"
#include "backend/start_data_check.h"
#include "ui/text_prompter.h"
#include "till/till_routes.h"

#include "backend/api_client.h"
#include "backend/api_service.h"
#include "backend/auth_service.h"
#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "db/db_instance.h"
#include "platform/log.h"
#include "platform/navigator.h"
#include "platform/notices.h"
#include "platform/service_locator.h"
#include "platform/wait.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace till {

namespace {

int arrowDelayMs = 300;

platform::Navigator* navigator() { return platform::ServiceLocator::instance().tryFind<platform::Navigator>(); }

// A session the disk could not take was not begun: said as a matter of the
// disk, not of the connection or the credentials.
void tellSessionNotKept() { showNotice(QStringLiteral("Error"), backend::SessionNotKept::message(), kErrorRed); }

// Keeps a downloaded picture of the cashier under its number; a failure only logs.
void storePicture(db::AppDatabase& database, const QString& empresa, qint64 number, const QByteArray& bytes) {
  try {
    db::ArchivoCompanion row;
    row.empresaId = empresa;
    row.id = QString::number(number);
    row.imagenBlob = bytes;
    database.upsert(database.archivo(), row);
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("LogInController: no se guardó la imagen del usuario: ") + errorText(e));
  }
}

}  // namespace

LogInController::LogInController()
    : _apiClient(platform::ServiceLocator::instance().tryFind<backend::ApiClient>()) {
  refreshPinLock();
  refreshDatabaseState();
}

void LogInController::setArrowDelayMs(int ms) { arrowDelayMs = ms; }

std::optional<QString> LogInController::validateLoginId(const QString& value) {
  if (value.trimmed().isEmpty()) return QStringLiteral("Por favor ingresa tu correo electrónico o ID");
  return std::nullopt;
}

std::optional<QString> LogInController::validatePassword(const QString& value) {
  if (value.isEmpty()) {
    emit passwordShakeRequested();
    return QStringLiteral("Ingrese su contraseña");
  }
  if (value.size() >= 6 && value.size() <= 100) return std::nullopt;
  emit passwordShakeRequested();
  return QStringLiteral("La contraseña debe ser entre 6 y 100 caracteres");
}

bool LogInController::validateForm() {
  loginIdError = validateLoginId(emailText);
  passwordError = validatePassword(passwordText);
  emit changed();
  return !loginIdError && !passwordError;
}

void LogInController::setArrow(bool forward) {
  if (arrowForward == forward) return;
  arrowForward = forward;
  emit changed();
}

QCoro::Task<bool> LogInController::login(platform::ProviderContainer& container) {
  QPointer<LogInController> self(this);
  if (!validateForm()) co_return false;
  // Nothing of a login would be kept in the stand-in: the page's retry first.
  refreshDatabaseState();
  if (databaseUnavailable) {
    showNotice(QStringLiteral("Error"), *databaseUnavailable, kErrorRed);
    co_return false;
  }
  setArrow(true);
  co_await platform::waitFor(std::chrono::milliseconds(arrowDelayMs));
  if (!self) co_return false;

  const QString loginId = emailText.trimmed();
  if (!_apiClient) {
    showError(QStringLiteral("Error de conexión o autenticación: no hay cliente de la API"));
    setArrow(false);
    co_return false;
  }
  backend::AuthService auth(*_apiClient);
  auto authenticating = auth.login(loginId, passwordText.trimmed(), QString::fromLatin1(kModule), container);
  const bool authenticated = co_await std::move(authenticating);
  // Said even when the page has gone meanwhile, as the login's other failures are.
  if (!authenticated && auth.sessionNotKept()) tellSessionNotKept();
  if (!self) co_return false;
  if (!authenticated) {
    setArrow(false);
    co_return false;
  }
  auto finishing = _afterAuthentication(container, loginId);
  const bool in = co_await std::move(finishing);
  if (!self) co_return in;
  if (!in) setArrow(false);
  co_return in;
}

QCoro::Task<bool> LogInController::_afterAuthentication(platform::ProviderContainer& container, QString loginId) {
  QPointer<LogInController> self(this);
  const backend::StartData::Session session = backend::StartData::currentSession();
  const QString failurePrefix = QStringLiteral("Error de conexión o autenticación: ");

  backend::Json answer;
  QString failure;
  try {
    auto service = container.read(backend::apiServiceProvider);
    auto fetching = service->getDatosInicio(session.empresa);
    answer = co_await std::move(fetching);
  } catch (const std::exception& e) {
    failure = errorText(e);
  }
  if (!failure.isEmpty()) {
    showError(failurePrefix + failure);
    co_return false;
  }
  auto checking = backend::startDataLetsIn(answer, [](const QString& message) { showError(message); });
  if (!co_await std::move(checking)) co_return false;

  std::shared_ptr<db::AppDatabase> database;
  try {
    database = co_await container.readAsync(db::appDatabaseProvider);
    backend::StartData::writeUser(*database, loginId, session, answer, QDateTime::currentDateTime());
  } catch (const std::exception& e) {
    failure = errorText(e);
  }
  if (!failure.isEmpty()) {
    showError(failurePrefix + failure);
    co_return false;
  }

  if (session.archivo > 0) {
    std::optional<QByteArray> picture;
    try {
      auto service = container.read(backend::apiServiceProvider);
      auto fetching = service->getImagen(QString::number(session.archivo), QStringLiteral("S"));
      picture = co_await std::move(fetching);
    } catch (const std::exception& e) {
      platform::logLine(QStringLiteral("LogInController: imagen del usuario no disponible: ") + errorText(e));
    }
    if (picture) storePicture(*database, session.empresa, session.archivo, *picture);
  }

  QString tillFailure;
  try {
    backend::StartData::writeTill(*database, session.empresa, answer, QDateTime::currentDateTime());
  } catch (const std::exception& e) {
    tillFailure = QStringLiteral("Error al insertar en cajas: ") + errorText(e);
  }
  if (!tillFailure.isEmpty()) {
    platform::logLine(tillFailure);
    // The till row gives the tax rate, price list and warehouse: without one
    // (not written now, none left by an earlier login) the cashier stays out.
    if (!backend::StartData::hasTillRow(*database, session.empresa, backend::StartData::text(answer, "pvtcodigo"))) {
      showError(tillFailure + QLatin1Char('\n') + QString::fromUtf8(backend::StartData::kNoTillRowMessage));
      co_return false;
    }
    showError(tillFailure);
  }

  if (self) {
    try {
      persistRememberedData();
    } catch (const std::exception& e) {
      platform::logLine(QStringLiteral("persistRememberedData warning: ") + errorText(e));
    }
  }

  container.setState(backend::isLoggedInProvider, true);
  if (auto* nav = navigator()) replaceWithPage(*nav, routes::dataLoading);
  co_return true;
}

void LogInController::persistRememberedData() {
  RememberedCredentials::persist(rememberMe, emailText, passwordText);
}

void LogInController::applyRemembered() {
  const RememberedCredentials remembered = RememberedCredentials::load();
  emailText = remembered.loginId;
  passwordText = remembered.password;
  passwordRemembered = !remembered.password.isEmpty();
  rememberMe = remembered.rememberMe;
  emit changed();
}

void LogInController::setPasswordText(const QString& text) {
  if (text == passwordText) return;
  passwordText = text;
  if (passwordRemembered && text.isEmpty()) {
    passwordRemembered = false;
    emit changed();
  }
}

void LogInController::showError(const QString& message) {
  platform::logLine(QStringLiteral("LogInController error: ") + message);
  if (!platform::ServiceLocator::instance().isRegistered<platform::Notices>()) {
    platform::logLine(QStringLiteral("LogInController snackbar skipped: overlay context not ready."));
    return;
  }
  showNotice(QStringLiteral("Error de conexión! Login fallido"), message, kErrorRed, 4000);
}

QString LogInController::databaseUnavailableMessage(const QString& path) {
  const QString where = path.isEmpty() ? QStringLiteral("la carpeta de documentos") : path;
  // The path on a line of its own: on a narrow page it is the longest word.
  return QStringLiteral("No se pudo abrir la base de datos local en:\n") + where +
         QStringLiteral("\nCompruebe que la carpeta exista y se pueda escribir, y pulse \"Reintentar\".");
}

void LogInController::refreshDatabaseState() {
  std::optional<QString> now;
  if (db::standInRegistered()) now = databaseUnavailableMessage(db::databaseFilePath());
  if (now == databaseUnavailable) return;
  databaseUnavailable = now;
  emit changed();
}

QCoro::Task<bool> LogInController::retryDatabase() {
  QPointer<LogInController> self(this);
  if (databaseRetrying) co_return false;
  databaseRetrying = true;
  emit changed();
  QString failure;
  try {
    auto opening = db::reopenAppDatabase();
    co_await std::move(opening);
  } catch (const std::exception& e) {
    failure = errorText(e);
  }
  // The file's database has taken the stand-in's place for every later
  // reader, whether or not the page that asked is still there.
  if (!self) co_return failure.isEmpty();
  databaseRetrying = false;
  if (!failure.isEmpty()) {
    platform::logLine(QStringLiteral("LogInController.retryDatabase error: ") + failure);
    emit changed();
    showNotice(QStringLiteral("Error"), databaseUnavailableMessage(db::databaseFilePath()), kErrorRed);
    co_return false;
  }
  refreshDatabaseState();
  emit changed();
  co_return !databaseUnavailable;
}

void LogInController::refreshPinLock() {
  const std::optional<QDateTime> until = PinLock::instance().lockedUntil();
  const bool changedLock = until.has_value() != pinLockedUntil.has_value();
  pinLockedUntil = until;
  if (until) {
    // The message goes when the lock ends.
    if (!_pinLockTimer) {
      _pinLockTimer = new QTimer(this);
      _pinLockTimer->setSingleShot(true);
      _pinLockTimer->setTimerType(Qt::PreciseTimer);
      connect(_pinLockTimer, &QTimer::timeout, this, &LogInController::refreshPinLock);
    }
    const qint64 remaining = QDateTime::currentDateTime().msecsTo(*until);
    _pinLockTimer->start(static_cast<int>(std::clamp<qint64>(remaining, 0, PinLock::kLockMs)) + 1);
  }
  if (changedLock) emit changed();
}

std::optional<QString> LogInController::pinLockMessage() const {
  if (!pinLockedUntil) return std::nullopt;
  return PinLock::message(*pinLockedUntil);
}

QCoro::Task<void> LogInController::loginOfflinePin() {
  QPointer<LogInController> self(this);
  if (pinChecking) co_return;
  // The stand-in holds no cashier: a PIN would be refused and counted.
  refreshDatabaseState();
  if (databaseUnavailable) {
    showNotice(QStringLiteral("Error"), *databaseUnavailable, kErrorRed);
    co_return;
  }
  refreshPinLock();
  if (pinLockedUntil) {
    showNotice(QString(), *pinLockMessage(), kErrorRed);
    co_return;
  }
  ui::TextPrompt prompt;
  prompt.title = QStringLiteral("Login offline por PIN");
  prompt.hint = QStringLiteral("PIN de usuario");
  prompt.obscured = true;
  prompt.numeric = true;
  prompt.check = [](QString& text) { return OfflinePin::checkEntry(text); };
  auto asking = ui::textPrompter().ask(std::move(prompt));
  const std::optional<QString> entered = co_await std::move(asking);
  if (!self || !entered) co_return;
  const QString pin = entered->trimmed();
  if (pin.isEmpty()) co_return;
  // A lock may have started while the dialog was open (another attempt).
  refreshPinLock();
  if (pinLockedUntil) {
    showNotice(QString(), *pinLockMessage(), kErrorRed);
    co_return;
  }

  // The PIN is checked against the cashier named in the login field; with
  // the field empty, against every cashier.
  const QString login = emailText.trimmed();
  // A failure to read the cashiers is an error, said as one: it is no wrong
  // PIN and does not count towards the lock.
  auto* database = platform::ServiceLocator::instance().tryFind<db::AppDatabase>();
  std::vector<db::Usuario> candidates;
  std::optional<QString> lookupFailure;
  try {
    if (!database) throw std::runtime_error("no hay base de datos");
    candidates = OfflinePin::candidates(*database, login);
  } catch (const std::exception& e) {
    lookupFailure = errorText(e);
  }
  if (lookupFailure) {
    platform::logLine(QStringLiteral("LogInController.loginOfflinePin error: ") + *lookupFailure);
    showNotice(QStringLiteral("Error"), QStringLiteral("No se pudo comprobar el PIN: ") + *lookupFailure, kErrorRed);
    co_return;
  }
  QStringList digests;
  for (const db::Usuario& user : candidates) digests << user.pin;
  pinChecking = true;
  emit changed();
  auto checking = OfflinePin::matchingDigests(pin, digests);
  const std::vector<int> matches = co_await std::move(checking);
  // A PIN that names nobody counts, and so does one that fits several
  // cashiers: answered alike, a guesser learns nothing from a shared PIN. It
  // counts even when the page has been closed meanwhile, or closing the page
  // during the check would take a wrong attempt back.
  const bool refused = matches.size() != 1;
  const std::optional<QDateTime> lockedNow =
      refused ? PinLock::instance().recordFailure() : std::optional<QDateTime>();
  if (!self) co_return;
  pinChecking = false;
  emit changed();

  if (refused) {
    refreshPinLock();
    if (lockedNow) {
      showNotice(QString(), PinLock::message(*lockedNow), kErrorRed);
    } else {
      showNotice(QString(), QStringLiteral("PIN incorrecto"));
    }
    // Without a login the PIN was tried against every cashier: the login
    // field asks for one.
    if (login.isEmpty()) {
      loginIdError = validateLoginId(login);
      emit changed();
    }
    co_return;
  }
  const db::Usuario& user = candidates[static_cast<size_t>(matches.front())];
  if (!backend::StartData::hasTillRow(*database, user.empresaId, user.caja)) {
    showNotice(QString(), QString::fromUtf8(backend::StartData::kNoTillRowMessage), kErrorRed);
    co_return;
  }
  try {
    backend::AuthStorage::setUserData(OfflinePin::sessionMap(*database, user));
  } catch (const backend::SessionNotKept& e) {
    // Not begun: a restart would not find it.
    platform::logLine(QStringLiteral("LogInController.loginOfflinePin error: ") + errorText(e));
    tellSessionNotKept();
    co_return;
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("LogInController.loginOfflinePin error: ") + errorText(e));
    showNotice(QStringLiteral("Error"), QStringLiteral("No se pudo abrir la sesión: ") + errorText(e), kErrorRed);
    co_return;
  }
  PinLock::instance().recordSuccess();
  if (auto* nav = navigator()) replaceWithPage(*nav, routes::dataLoading);
}

}  // namespace till
