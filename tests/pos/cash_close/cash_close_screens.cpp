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

fakebackend::FakeBackend& backEnd() {
  static fakebackend::FakeBackend fake;
  static const bool started = [] {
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
  Q_UNUSED(started);
  return fake;
}

QWidget* cashClose(bool dark, bool unconfirmed) {
  static QTemporaryDir home;
  auto& locator = platform::ServiceLocator::instance();
  locator.remove<pos::CierreController>({}, true);
  locator.remove<db::AppDatabase>({}, true);
  auto database = std::make_shared<db::AppDatabase>(db::Connection::memory());
  locator.put<db::AppDatabase>(database, {.permanent = true});
  platform::Paths::setDocumentsDir(home.path());
  platform::KeyValueStore::start();
  backend::AuthStorage::setUserData(Json{{"ciadefault", "001"}, {"usr_id", "ana"}});
  ui::AppTheme::changeTheme(dark ? ui::ThemeType::dark : ui::ThemeType::light);
  ui::AppTheme::setTextDirection(Qt::LeftToRight);
  ui::AppTheme::applyToApplication();
  database->upsert(database->usuarios(),
                   db::Usuario{.login = "ana", .nombres = "Ana", .apellidos = "Ruiz", .pin = "73591",
                               .telefono = "73591", .vendedor = "V01", .caja = "002", .supervisor = "",
                               .empresaId = "001", .archivoImagen = 0, .updatedAt = QDateTime::currentDateTime()}
                       .toCompanion());
  pos::UnansweredCloses::clear("001", "002");
  if (unconfirmed) {
    pos::UnansweredCloses::add({.id = "a", .empresa = "001", .caja = "002", .fecha = "2026-03-07", .valor = 1250.5,
                                .sentAt = QDateTime(QDate(2026, 3, 7), QTime(18, 5))});
  }

  fakebackend::FakeBackend& fake = backEnd();
  auto http = std::make_shared<backend::HttpClient>(
      backend::createBaseOptions(QString::fromStdString(fake.baseUrl()), backend::kServiceTimeout));
  auto controller = std::make_shared<pos::CierreController>(std::make_shared<backend::ApiService>(http, http), *database);
  controller->setEfectivoText(QStringLiteral("1250.50"));
  locator.put<pos::CierreController>(controller);
  const std::size_t before = fake.requestsTo("/Cxcp25/CargaGridCierre").size();
  auto* screen = new pos::CierreScreen();
  // The screen's own load, over before it is shown.
  QElapsedTimer waited;
  waited.start();
  while ((fake.requestsTo("/Cxcp25/CargaGridCierre").size() == before || controller->isLoading()) &&
         waited.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  platform::Paths::setDocumentsDir({});
  platform::KeyValueStore::start();
  return screen;
}

REGISTER_SCREENSHOT("pos-cash-close", [](bool dark) { return cashClose(dark, false); });
REGISTER_SCREENSHOT("pos-cash-close-unconfirmed", [](bool dark) { return cashClose(dark, true); });

}  // namespace
