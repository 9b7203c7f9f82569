// The cash-close screen for the screenshot program, over a fake back end:
// the close of a till, and the same close with an earlier one that got no
// answer.
#include "backend/api_service.h"
#include "backend/auth_storage.h"
#include "backend/http_client_provider.h"
#include "db/app_database.h"
#include "platform/key_value_store.h"
#include "platform/paths.h"
#include "platform/service_locator.h"
#include "pos/cash_close/cierre_controller.h"
#include "pos/cash_close/cierre_screen.h"
#include "pos/cash_close/unanswered_closes.h"
#include "support/screenshot_registry.h"
#include "ui/app_theme.h"

#include "fake_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

namespace {

using fakebackend::Json;
using fakebackend::Reply;

// One back end serves all the shots of the process. It is started by the first call, and its list
// of requests keeps growing from shot to shot.
fakebackend::FakeBackend& backEnd() {
  static fakebackend::FakeBackend fake;
  static const bool started = [] {
    // The initialiser runs once, so a failed start is not tried again and leaves the answers below
    // unset.
    if (!fake.start("127.0.0.2")) return false;
    fake.answer("GET", "/Cxcp25/getDatosCierre",
                Reply::json({{"totalcmptes", 42}, {"desdecmptes", "001-002-000001204"},
                             {"hastacmptes", "001-002-000001245"}, {"periodo", "2026-03"}}));
    fake.answer("GET", "/Cxcp25/CargaGridCierre",
                Reply::json({{"registros",
                              {{{"codigo", "EF"}, {"descripcion", "Efectivo"}, {"cantidad", 31}, {"monto", 1250.5}},
                               {{"codigo", "TC"}, {"descripcion", "Tarjeta de crédito"}, {"cantidad", 11}, {"monto", 486.2}}}}}));
    return true;
  }();
  // The variable exists only for the work its initialiser does; nothing reads its value.
  Q_UNUSED(started);
  return fake;
}

// What the till holds of its earlier closes when the screen opens.
enum class Earlier { none, unconfirmed, unstamped };

// Builds everything the screen needs afresh, seeds the earlier close that was asked for, and
// returns the screen once its load is over. The screen has no parent, so it belongs to the caller.
QWidget* cashClose(bool dark, Earlier earlier) {
  static QTemporaryDir home;
  auto& locator = platform::ServiceLocator::instance();
  // The previous shot's controller goes before the database, because it was given that database by
  // reference.
  locator.remove<pos::CierreController>({}, true);
  locator.remove<db::AppDatabase>({}, true);
  auto database = std::make_shared<db::AppDatabase>(db::Connection::memory());
  locator.put<db::AppDatabase>(database, {.permanent = true});
  // The folder is set before the store is started, here and again at the end, so that the shot's
  // records stay in the temporary folder.
  platform::Paths::setDocumentsDir(home.path());
  platform::KeyValueStore::start();
  backend::AuthStorage::setUserData(Json{{"ciadefault", "001"}, {"usr_id", "ana"}});
  ui::AppTheme::changeTheme(dark ? ui::ThemeType::dark : ui::ThemeType::light);
  ui::AppTheme::setTextDirection(Qt::LeftToRight);
  ui::AppTheme::applyToApplication();
  // The login matches the session and the till matches the records seeded below. Without this row
  // the controller would fall back to till "001", and the earlier closes of "002" would not be its
  // own.
  database->upsert(database->usuarios(),
                   db::Usuario{.login = "ana", .nombres = "Ana", .apellidos = "Ruiz", .pin = "73591",
                               .telefono = "73591", .vendedor = "V01", .caja = "002", .supervisor = "",
                               .empresaId = "001", .archivoImagen = 0, .updatedAt = QDateTime::currentDateTime()}
                       .toCompanion());
  // The temporary folder is shared by all the shots, so a close left by the one before would
  // otherwise show up in this one.
  platform::KeyValueStore::instance().remove(pos::UnansweredCloses::storeKey("001", "002"));
  if (earlier == Earlier::unconfirmed) {
    // This close is only added, with no number from the back end, so its outcome stays open.
    pos::UnansweredCloses::add({.id = "a", .empresa = "001", .caja = "002", .fecha = "2026-03-07", .valor = 1250.5,
                                .sentAt = QDateTime(QDate(2026, 3, 7), QTime(18, 5))});
  }
  if (earlier == Earlier::unstamped) {
    // Answered while the disk had no room for its number, and still none.
    pos::UnansweredCloses::answered({.id = "b", .empresa = "001", .caja = "002", .fecha = "2026-03-07", .valor = 1250.5,
                                     .sentAt = QDateTime(QDate(2026, 3, 7), QTime(18, 5)), .numCierre = 57,
                                     .ventas = {1}});
    auto sale = db::VentaspCompanion::insert({.empresaId = "001", .id = 1, .fecha = QDateTime::currentDateTime(),
                                              .caja = "002", .tipotrx = "FA", .idLogin = "ana",
                                              .updatedAt = QDateTime::currentDateTime()});
    // The sale is closed and already sent, so what it lacks is the number of the close that lists
    // its id.
    sale.status = QStringLiteral("C");
    sale.estado = QStringLiteral("E");
    database->insert(database->ventasp(), sale);
    // The trigger is made after the insert and acts on updates alone. Each attempt to write 57 on
    // the sale therefore fails with this message, and the close stays unstamped while the screen
    // loads.
    database->rawExecute("CREATE TRIGGER no_room BEFORE UPDATE ON ventasp BEGIN SELECT RAISE(FAIL, 'disco lleno'); END");
  }

  fakebackend::FakeBackend& fake = backEnd();
  auto http = std::make_shared<backend::HttpClient>(
      backend::createBaseOptions(QString::fromStdString(fake.baseUrl()), backend::kServiceTimeout));
  auto controller = std::make_shared<pos::CierreController>(std::make_shared<backend::ApiService>(http, http), *database);
  // The cash is typed before the screen exists, so the screen opens with it. It equals the 1250.5
  // the back end gives for "Efectivo".
  controller->setEfectivoText(QStringLiteral("1250.50"));
  locator.put<pos::CierreController>(controller);
  // Requests of earlier shots are still in the list, so the load is recognised by the count going
  // up, not by the list being non-empty.
  const std::size_t before = fake.requestsTo("/Cxcp25/CargaGridCierre").size();
  auto* screen = new pos::CierreScreen();
  // The screen's own load, over before it is shown.
  QElapsedTimer waited;
  waited.start();
  // isLoading alone could be false because the load has not begun yet. Waiting for the new request
  // as well rules that out, and the limit of 20 seconds keeps a stuck load from hanging the
  // program.
  while ((fake.requestsTo("/Cxcp25/CargaGridCierre").size() == before || controller->isLoading()) &&
         waited.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  platform::Paths::setDocumentsDir({});
  platform::KeyValueStore::start();
  return screen;
}

// Each registration fixes the state of the earlier close and leaves the theme to the caller, so
// every state can be taken in light and dark.
REGISTER_SCREENSHOT("pos-cash-close", [](bool dark) { return cashClose(dark, Earlier::none); });
REGISTER_SCREENSHOT("pos-cash-close-unconfirmed", [](bool dark) { return cashClose(dark, Earlier::unconfirmed); });
REGISTER_SCREENSHOT("pos-cash-close-unstamped", [](bool dark) { return cashClose(dark, Earlier::unstamped); });

}  // namespace
