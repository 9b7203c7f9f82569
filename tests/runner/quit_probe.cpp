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
// Either says "database: <file>" and "ready", and runs until something ends
// it. With VX_QUIT_PROBE_LINGER set, once the program's run has returned it
// says "run ended" and waits for a line on its standard input (or its end)
// before the rest of its tear-down.
#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "backend/sync/sync_providers.h"
#include "db/app_database.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "runner/program.h"
#include "shell/entry_point.h"
#include "support/kept_states_scope.h"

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

void logInACashierWithASalePending() {
  backend::AuthStorage::setToken(QStringLiteral("token-1"));
  backend::AuthStorage::setPkey(QStringLiteral("pkey-1"));
  backend::AuthStorage::setUserData(backend::Json{{"usr_id", "cajero"}, {"ciadefault", "001"}});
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
  auto& root = platform::ProviderContainer::root();
  root.setState(backend::isLoggedInProvider, true);
  root.read(backend::syncBackgroundManagerProvider);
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
    const bool post = arguments.value(0) == QStringLiteral("post");
    return shell::startApplication(shell::HostWindow{window, arguments, [window, ready, post] {
                                                       ready();
                                                       QTimer::singleShot(0, window, [window, post] {
                                                         if (post) {
                                                           logInACashierWithASalePending();
                                                           followTheQuit(window);
                                                         } else {
                                                           keepASaleAcceptedWhileTheDiskWasFull();
                                                         }
                                                         say(QStringLiteral("database: ") +
                                                             database().connection().path());
                                                         say(QStringLiteral("ready"));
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
