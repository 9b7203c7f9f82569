// A copy of the desktop program for the quit tests: the program's own run
// (runner::runProgram) with the application module's own start. Once its
// first page is ready, by its argument:
//   (none)  the module keeps the state "E" that the back end gave the closed
//           sale 5 of "001" while the disk had no room for it
//           (db::KeptStates, its retry put off for the run);
//   post    a cashier of "001" is logged in, as an online login leaves the
//           stores, with the closed sale 5 pending (made at the first run),
//           and the synchronisation starts: its cycle posts the sale to the
//           back end that VEXTORA_CONFIG_FILE names. A line "close" on the
//           standard input closes the window as its close box does, and
//           each text the quit's cover shows is said ("cover: <text>").
//   session as a cashier's day: the cashier "cajero" logs in online with the
//           password VX_PROBE_PASSWORD against that back end ("online login:
//           in", once the till is open), then, its user data gone and the
//           closed sale 5 made, with the PIN VX_PROBE_PIN ("pin login: in",
//           once the till is open again), and a new cycle of
//           the synchronisation posts the sale, as in post; "close" closes
//           the window the same way. The program's own
//           log line "[Runner] the probe's own line" comes first.
// Each says "database: <file>", "log: <the log file>" and "ready", and runs
// until something ends it. With VX_QUIT_PROBE_HOLD_LOG set, the log file's
// writer takes no line once the probe is ready: only the program's end
// brings the lines logged since to the file. With VX_QUIT_PROBE_LINGER set,
// once the program's run has returned it says "run ended" and waits for a
// line on its standard input (or its end) before the rest of its tear-down.
#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "backend/sync/sync_providers.h"
#include "db/app_database.h"
#include "db/pin_digest.h"
#include "platform/log_file.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "runner/log_line.h"
#include "runner/program.h"
#include "shell/entry_point.h"
#include "support/kept_states_scope.h"
#include "support/scripted_text_prompter.h"
#include "till/log_in_controller.h"
#include "till/till_routes.h"
#include "platform/navigator.h"
#include "platform/wait.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

db::AppDatabase& database() { return platform::ServiceLocator::instance().find<db::AppDatabase>(); }

void keepASaleAcceptedWhileTheDiskWasFull() {
  db::KeptStates::setRetryIntervalForTests(std::chrono::hours(1));
  testsupport::keepASaleAcceptedWhileTheDiskWasFull(database(), QStringLiteral("001"), 5);
}

// The closed sale 5 of "001", pending (made once).
void addASalePending() {
  db::AppDatabase& db = database();
  const QDateTime now = QDateTime::currentDateTime();
  db.upsert(db.parametros(), db::Parametro{.empresa = "001", .nombre = "Empresa 001", .intervaloSync = 25,
                                           .imagenBlob = QByteArray(1, '\0'),
                                           .updatedSync = QDateTime(QDate(2000, 1, 1), QTime(0, 0)), .updatedAt = now}
                                 .toCompanion());
  auto& t = db.ventasp();
  if (!db.select(t).where(t.empresaId.eq("001") && t.id.eq(5)).getSingleOrNull()) {
    db.insert(t, db::VentaspData{.empresaId = "001", .id = 5, .fecha = now, .caja = "001", .tipotrx = "01",
                                 .cliente = "0911111111", .idLogin = "cajero", .status = "C", .cambio = 0.5,
                                 .neto = 12.5, .estado = "P", .updatedAt = now}
                     .toCompanion());
    db.insert(db.ventasp1(), db::Ventasp1Data{.empresaId = "001", .id = 5, .linea = 1, .producto = "P1",
                                              .cantidad = 5, .fraccion = "F", .precio = 2.5, .subtotal = 12.5,
                                              .total = 12.5, .numfra = 1, .updatedAt = now}
                                 .toCompanion());
    db.insert(db.ventasp2(), db::Ventasp2Data{.empresaId = "001", .id = 5, .linea = 1, .formaspago = "EF",
                                              .monto = 13, .updatedAt = now}
                                 .toCompanion());
  }
}

// The synchronisation follows the login state, as the data-loading page starts it.
void followTheLoginWithTheSynchronisation() {
  platform::ProviderContainer::root().read(backend::syncBackgroundManagerProvider);
}

void logInACashierWithASalePending() {
  backend::AuthStorage::setToken(QStringLiteral("token-1"));
  backend::AuthStorage::setPkey(QStringLiteral("pkey-1"));
  backend::AuthStorage::setUserData(backend::Json{{"usr_id", "cajero"}, {"ciadefault", "001"}});
  addASalePending();
  platform::ProviderContainer::root().setState(backend::isLoggedInProvider, true);
  followTheLoginWithTheSynchronisation();
}

// Once a login has opened the data-loading page, until that page has opened
// the till (its step waits a moment first): a quit then leaves no step of it
// waiting. True when the till is open.
QCoro::Task<bool> untilTheTillIsOpen() {
  auto& navigator = platform::ServiceLocator::instance().find<platform::Navigator>();
  for (int waited = 0; waited < 1200 && navigator.currentRouteName() != till::routes::fullApp; ++waited) {
    co_await platform::waitFor(std::chrono::milliseconds(50));
  }
  co_return navigator.currentRouteName() == till::routes::fullApp;
}

// The cashier's logins as the login page runs them: online with the
// password, then by PIN, typed into the PIN dialog; then a cycle posts the
// sale made meanwhile.
QCoro::Task<void> driveACashiersDay() {
  const QString password = qEnvironmentVariable("VX_PROBE_PASSWORD");
  const QString pin = qEnvironmentVariable("VX_PROBE_PIN");
  auto& root = platform::ProviderContainer::root();
  {
    till::LogInController online;
    online.emailText = QStringLiteral("cajero");
    online.passwordText = password;
    auto loggingIn = online.login(root);
    bool in = co_await std::move(loggingIn);
    if (in) in = co_await untilTheTillIsOpen();
    say(in ? QStringLiteral("online login: in") : QStringLiteral("online login: refused"));
    if (!in) co_return;
  }
  // The cashier's PIN as the synchronisation of the users stores it.
  db::AppDatabase& db = database();
  auto& users = db.usuarios();
  auto user = db.select(users).where(users.login.eq("cajero")).getSingleOrNull();
  if (!user) {
    say(QStringLiteral("pin login: no user row"));
    co_return;
  }
  user->pin = db::PinDigest::make(pin);
  db.upsert(users, user->toCompanion());
  auto& locator = platform::ServiceLocator::instance();
  auto typed = std::make_shared<testsupport::ScriptedTextPrompter>();
  typed->answers.push_back(pin);
  locator.remove<ui::TextPrompter>({}, true);
  locator.put<ui::TextPrompter>(typed, {.permanent = true});
  // The session's user data go, as a logout leaves them; the PIN login
  // writes them anew.
  backend::AuthStorage::setUserData(backend::Json::object());
  addASalePending();
  {
    till::LogInController offline;
    offline.emailText = QStringLiteral("cajero");
    co_await offline.loginOfflinePin();
  }
  const backend::Json session = backend::AuthStorage::getUserData().value_or(backend::Json());
  bool in = session.is_object() && session.value("usr_id", "") == "cajero";
  if (in) in = co_await untilTheTillIsOpen();
  say(in ? QStringLiteral("pin login: in") : QStringLiteral("pin login: refused"));
  if (!in) co_return;
  // A new cycle at once (the login state's change starts one), which posts the sale.
  followTheLoginWithTheSynchronisation();
  root.setState(backend::isLoggedInProvider, false);
  root.setState(backend::isLoggedInProvider, true);
}

// "close" on the standard input closes the window as its close box does
// (through the window system's close event); the cover's texts are said.
void followTheQuit(QWidget* window) {
  auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, window);
  QObject::connect(input, &QSocketNotifier::activated, window, [window, input] {
    char bytes[64];
    const ssize_t read = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (read <= 0) input->setEnabled(false);
    if (read > 0 && QByteArray(bytes, int(read)).contains("close") && window->windowHandle()) {
      window->windowHandle()->close();
    }
  });
  auto* watch = new QTimer(window);
  watch->setTimerType(Qt::PreciseTimer);
  QObject::connect(watch, &QTimer::timeout, window, [window, said = QString()]() mutable {
    const auto* text = window->findChild<QLabel*>(QStringLiteral("quitWaitingText"));
    if (!text || !text->isVisible() || text->text() == said) return;
    said = text->text();
    say(QStringLiteral("cover: ") + said);
  });
  watch->start(10);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int code = runner::runProgram(argc, argv, [](QWidget* window, const QStringList& arguments,
                                                     std::function<void()> ready) {
    const QString mode = arguments.value(0);
    return shell::startApplication(shell::HostWindow{window, arguments, [window, ready, mode] {
                                                       ready();
                                                       QTimer::singleShot(0, window, [window, mode] {
                                                         if (mode == QStringLiteral("post")) {
                                                           logInACashierWithASalePending();
                                                           followTheQuit(window);
                                                         } else if (mode == QStringLiteral("session")) {
                                                           followTheQuit(window);
                                                         } else {
                                                           keepASaleAcceptedWhileTheDiskWasFull();
                                                         }
                                                         say(QStringLiteral("database: ") +
                                                             database().connection().path());
                                                         say(QStringLiteral("log: ") + platform::logFilePath());
                                                         if (qEnvironmentVariableIsSet("VX_QUIT_PROBE_HOLD_LOG")) {
                                                           platform::holdLogWriterForTests(true);
                                                         }
                                                         say(QStringLiteral("ready"));
                                                         if (mode == QStringLiteral("session")) {
                                                           runner::logLine("[Runner] the probe's own line");
                                                           QCoro::connect(driveACashiersDay(), window, [] {});
                                                         }
                                                       });
                                                     }});
  });
  if (qEnvironmentVariableIsSet("VX_QUIT_PROBE_LINGER")) {
    say(QStringLiteral("run ended"));
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(STDIN_FILENO, &byte, 1);
  }
  return code;
}
