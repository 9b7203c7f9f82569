/*
 * Sets up and takes down what the synchronisation tests run against: a fake HTTP back end, a
 * database file in the test's home and a real service between the two. The fake starts first,
 * because its base URL goes into the configuration and the HTTP client; client and database then
 * go into the service. Helpers seed local rows or the fake's answers, drive a cycle to its end and
 * read rows back fresh from the database. Service and database can be replaced within a test,
 * while the fake, its request log and the client carry on.
 */
#include "sync_fixture.h"

#include "backend/app_config.h"
#include "backend/auth_storage.h"
#include "backend/retry_interceptor.h"
#include "backend/connectivity_service.h"
#include "backend/http_client_provider.h"
#include "backend/login_state.h"
#include "db/order_claim.h"
#include "platform/service_locator.h"
#include "support/run_task.h"

namespace synctest {
namespace {

// Connectivity changes that the tests send.
class TestConnectivity : public backend::ConnectivitySource {
 public:
  // There is one slot, so a second subscriber replaces the first.
  void subscribe(Listener listener) override { _listener = std::move(listener); }
  void report(bool online) {
    // A report made before anyone subscribed is dropped, not kept for a later listener.
    if (_listener) _listener({online ? backend::ConnectionKind::wired : backend::ConnectionKind::none});
  }

 private:
  Listener _listener;
};
// Not an owner: the object belongs to the ConnectivityService registered in SetUp, and each SetUp
// points this at its own new source.
TestConnectivity* gConnectivity = nullptr;

// The identity of the references the tests hand to the service.
const platform::Provider<bool> testScreen("testScreen", [](platform::Ref&) { return true; });

// Local time on the full hour, so at(2025, 3, 7) is 10:00 on 7 March 2025.
QDateTime at(int y, int mo, int d, int h = 10) { return QDateTime(QDate(y, mo, d), QTime(h, 0)); }

}  // namespace

void SyncFixture::SetUp() {
  // A failed start leaves SetUp at once. GoogleTest then skips the test body but still runs
  // TearDown, which therefore has to cope with a service that was never made.
  ASSERT_TRUE(fake.start("127.0.0.2"));
  routes = std::make_unique<fakebackend::SyncRoutes>(fake);
  // The provider clients (product images) go to the fake too; no real host is ever reached.
  qputenv("VEXTORA_DEFAULT_BACKEND_HOST", QByteArray::fromStdString(fakebackend::FakeBackend::closedOrigin()));
  qputenv("VEXTORA_COMPANY_FALLBACK_HOST", QByteArray::fromStdString(fakebackend::FakeBackend::closedOrigin()));
  backend::AppConfig::set(QString::fromStdString(fake.baseUrl()), QString::fromStdString(fake.baseUrl()));
  // Repeats wait 20 and 40 milliseconds, so a test that provokes them stays quick. The setting is
  // static and would outlast the test if TearDown did not replace it.
  backend::RetryInterceptor::setDefaultWaits({backend::Millis(20), backend::Millis(40)});
  // A file and not a database in memory, because restart() opens the same path again and expects
  // the rows to be there.
  database = std::make_shared<db::AppDatabase>(db::Connection::file(home.documents() + "/sync_test.db"));
  http = std::make_shared<backend::HttpClient>(
      backend::createBaseOptions(QString::fromStdString(fake.baseUrl()), backend::kServiceTimeout));
  service = backend::SyncService::create(database, http);
  notices = std::make_shared<testsupport::RecordingNotices>();
  // The locator and the fixture share one sink: what the program shows through the locator is what
  // tests read in notices->shown.
  platform::ServiceLocator::instance().put<platform::Notices>(notices);
  auto source = std::make_unique<TestConnectivity>();
  // The raw pointer has to be taken before the move below, which leaves source empty.
  gConnectivity = source.get();
  platform::ServiceLocator::instance().put<backend::ConnectivityService>(
      std::make_shared<backend::ConnectivityService>(std::move(source)));
  // The session, the login state and the parameter row all speak of company "001". A background
  // start needs the first two; without a company or a login it creates no timer.
  setSession(QStringLiteral("001"));
  setLoggedIn(true);
  addCompany(QStringLiteral("001"));
}

void SyncFixture::TearDown() {
  // The factory hands out the living instance whatever arguments it gets. Without dispose() the
  // next SetUp would receive this test's service, with the old database and client.
  if (service) service->dispose();
  service.reset();
  // The root container is shared by the whole process, so a login state set here would otherwise
  // reach the next test.
  platform::ProviderContainer::root().clear();
  fake.stop();
  backend::RetryInterceptor::setDefaultWaits({});
  // Environment variables belong to the process too and have to be taken back by hand.
  qunsetenv("VEXTORA_DEFAULT_BACKEND_HOST");
  qunsetenv("VEXTORA_COMPANY_FALLBACK_HOST");
}

platform::Ref SyncFixture::ref() { return platform::Ref(platform::ProviderContainer::root(), testScreen); }

// Changes only the provider's state. The stored session stays as it is, so a test can have a token
// without a login, or the reverse.
void SyncFixture::setLoggedIn(bool loggedIn) {
  platform::ProviderContainer::root().setState(backend::isLoggedInProvider, loggedIn);
}

// The user data is written in both cases: without a token the session still names the user and the
// company.
void SyncFixture::setSession(const QString& company, bool withToken) {
  if (withToken) {
    backend::AuthStorage::setToken(QStringLiteral("token-1"));
    backend::AuthStorage::setPkey(QStringLiteral("pkey-1"));
  } else {
    backend::AuthStorage::removeToken();
  }
  backend::AuthStorage::setUserData(Json{{"usr_id", "cajero"}, {"ciadefault", company.toStdString()}});
}

void SyncFixture::setOnline(bool online) {
  gConnectivity->report(online);
}

// The net is wide: a cycle of a sanitizer build on a machine running eight
// test programs at once can take far longer than on a quiet one.
void SyncFixture::runCycle() { testsupport::runTask(service->syncAll(ref()), 120000); }

// Disposing comes before create(), which would otherwise return the old service. The root
// container, the stored session and the HTTP client are kept, so a test that changed the login has
// to set it again itself.
void SyncFixture::restart() {
  // Read first, while the old database object still exists.
  const QString file = database->connection().path();
  service->dispose();
  service.reset();
  // The claims live outside the two objects replaced here and would survive them. A new process
  // starts with none, and an order in state E without a claim is what the next start takes for an
  // interrupted send.
  db::OrderClaims::forgetRunForTests();
  database = std::make_shared<db::AppDatabase>(db::Connection::file(file));
  service = backend::SyncService::create(database, http);
}

// The task of startBackgroundSync can end while the first cycle still runs, hence the second wait.
// The timer is stopped afterwards so that no periodic cycle adds requests to those a test counts.
// On a time-out the assertion leaves only this helper, before the stop; the calling test goes on.
void SyncFixture::startAndWait() {
  testsupport::runTask(service->startBackgroundSync(ref()));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isSyncing(); }, 20000));
  service->stopBackgroundSync();
}

// An upsert, so a repeated call for a company puts its row back to these values, the interval
// included. Without updatedSync the last synchronisation lies at midnight on 1 January 2000.
void SyncFixture::addCompany(const QString& company, const std::optional<QDateTime>& updatedSync,
                             qint64 intervalMinutes) {
  const db::Parametro row{.empresa = company,
                          .nombre = QStringLiteral("Empresa ") + company,
                          .intervaloSync = intervalMinutes,
                          .imagenBlob = QByteArray(1, '\0'),
                          .updatedSync = updatedSync.value_or(at(2000, 1, 1, 0)),
                          .updatedAt = QDateTime::currentDateTime()};
  database->upsert(database->parametros(), row.toCompanion());
}

// Gives the column as the text SQLite holds, with no conversion to a date in between. A missing
// row and a NULL value both come back as nullopt.
std::optional<QString> SyncFixture::storedUpdatedSync(const QString& company) {
  const auto row = database->rawSelectSingleOrNull(
      QStringLiteral("SELECT CAST(updated_sync AS TEXT) AS t FROM parametros WHERE empresa = ?"), {company});
  if (!row) return std::nullopt;
  return row->readNullable<QString>(QStringLiteral("t"));
}

void SyncFixture::serveSmallCatalogue(const QString& company) {
  const QDateTime now = QDateTime::currentDateTime();
  // The records are built as the program's own rows and turned into JSON by them, so the field
  // names match. The idt is the default customer of addClosedSale and addOrder, and P1 is the
  // product on their lines.
  const db::Cliente customer{.empresaId = company, .idt = "0911111111", .tipoiden = "C", .cliente = "C100",
                             .nombreRazonsocial = "Cliente Uno", .estado = "A", .updatedAt = now};
  const db::Producto product{.empresaId = company, .producto = "P1", .descripcion = "Producto uno", .factor = 1,
                             .archivoImagen = 0, .estado = "A", .updatedAt = now};
  const db::Precio price{.empresaId = company, .producto = "P1", .codigo = "PVP", .precio = 2.5, .updatedAt = now};
  routes->setRecords("clientes", Json::array({customer.toJson()}));
  routes->setRecords("productos", Json::array({product.toJson()}));
  routes->setRecords("precios", Json::array({price.toJson()}));
}

// The codes C999 and LOCAL differ from those of serveSmallCatalogue, so downloaded rows can be
// told from these.
void SyncFixture::addLocalCatalogue(const QString& company) {
  const QDateTime now = QDateTime::currentDateTime();
  database->upsert(database->clientes(), db::Cliente{.empresaId = company, .idt = "0999999999", .cliente = "C999",
                                                     .estado = "A", .updatedAt = now}
                                             .toCompanion());
  database->upsert(database->productos(),
                   db::Producto{.empresaId = company, .producto = "LOCAL", .updatedAt = now}.toCompanion());
  database->upsert(database->precios(),
                   db::Precio{.empresaId = company, .producto = "LOCAL", .codigo = "PVP", .updatedAt = now}.toCompanion());
}

void SyncFixture::addClosedSale(const QString& company, qint64 id, const QString& estado, const QString& status,
                                const QString& cliente) {
  const QDateTime now = QDateTime::currentDateTime();
  // The header, its line and its payment share company and id, and the amounts agree: 5 at 2.5
  // make 12.5, and 13 paid leaves 0.5 change.
  database->upsert(database->ventasp(),
                   db::VentaspData{.empresaId = company, .id = id, .fecha = at(2025, 3, 7), .caja = "001",
                                   .tipotrx = "01", .cliente = cliente, .npersonas = 0, .idLogin = "cajero",
                                   .status = status, .cambio = 0.5, .neto = 12.5, .estado = estado,
                                   .updatedAt = now}
                       .toCompanion());
  database->upsert(database->ventasp1(),
                   db::Ventasp1Data{.empresaId = company, .id = id, .linea = 1, .producto = "P1", .cantidad = 5,
                                    .fraccion = "F", .precio = 2.5, .subtotal = 12.5, .total = 12.5, .numfra = 1,
                                    .updatedAt = now}
                       .toCompanion());
  database->upsert(database->ventasp2(),
                   db::Ventasp2Data{.empresaId = company, .id = id, .linea = 1, .formaspago = "EF", .monto = 13,
                                    .updatedAt = now}
                       .toCompanion());
}

void SyncFixture::addOrder(const QString& company, qint64 id, const QString& estado, bool withLines,
                           const QString& cliente) {
  const QDateTime now = QDateTime::currentDateTime();
  // The order number starts as the id in text, "7" for order 7, until the back end's document
  // number replaces it.
  database->upsert(database->ordenes(),
                   db::Ordene{.empresaId = company, .id = id, .noorden = QString::number(id), .fecha = at(2025, 3, 7),
                              .cliente = cliente, .vendedor = "V01", .puntoentrega = "Av. 1", .ruta = "RUTA01",
                              .estado = estado, .updatedAt = now}
                       .toCompanion());
  if (!withLines) return;
  // The subtotal is 10 times 10, so 100; the discount and the tax rate stand beside it and are not
  // worked in.
  database->upsert(database->ordenes1(),
                   db::Ordenes1Data{.empresaId = company, .id = id, .linea = 1, .producto = "P1", .cantidad = 10,
                                    .precio = 10, .descuento = 10, .subtotal = 100, .porcentajeIva = 12,
                                    .updatedAt = now}
                       .toCompanion());
}

void SyncFixture::addLocalCustomer(const QString& company, const QString& idt, const QString& code,
                                   const QString& estado) {
  database->upsert(database->clientes(),
                   db::Cliente{.empresaId = company, .idt = idt, .tipoiden = "C", .cliente = code,
                               .nombreRazonsocial = "Nuevo " + idt, .cupo = 150, .estado = estado,
                               .updatedAt = QDateTime::currentDateTime()}
                       .toCompanion());
}

// The row must exist, since at(0) has no answer for an empty result. The value is a snapshot: call
// again to see a later change.
db::VentaspData SyncFixture::sale(const QString& company, qint64 id) {
  auto& t = database->ventasp();
  return database->select(t).where(t.empresaId.eq(company) && t.id.eq(id)).get().at(0);
}

db::Ordene SyncFixture::order(const QString& company, qint64 id) {
  auto& t = database->ordenes();
  return database->select(t).where(t.empresaId.eq(company) && t.id.eq(id)).get().at(0);
}

// Searched by idt and not by code, because the code is what the back end's answer changes.
db::Cliente SyncFixture::customer(const QString& company, const QString& idt) {
  auto& t = database->clientes();
  return database->select(t).where(t.empresaId.eq(company) && t.idt.eq(idt)).get().at(0);
}

std::vector<fakebackend::LoggedRequest> SyncFixture::catalogueRequests() const {
  std::vector<fakebackend::LoggedRequest> found;
  for (const auto& request : fake.requests()) {
    // rfind with position 0 matches only at the start of the path, so a prefix further in does not
    // count.
    if (request.path.rfind(fakebackend::kCataloguePrefix, 0) == 0) found.push_back(request);
  }
  return found;
}

namespace {

// An empty value leaves the blank at the end, as in "P ".
std::string shown(const QString& letter, const QString& value) { return (letter + u' ' + value).toStdString(); }

}  // namespace

// The functions hold the fixture and not a database, so they still work after restart() but must
// not outlive the test. The order is added in P yet expected as "E 7" before the answer, because
// sending claims it first. For a sale, E is the state after acceptance instead.
std::vector<SyncFixture::Record> SyncFixture::acceptedRecords() {
  return {
      {"a customer created here", fakebackend::kCustomerUploadPath, Json{{"success", true}, {"codigo", "C0042"}},
       [&] { addLocalCustomer("001", "0922222222", "", "P"); },
       [&] {
         const db::Cliente c = customer("001", "0922222222");
         return shown(c.estado, c.cliente);
       },
       "P ", "A C0042"},
      {"an order", fakebackend::kOrderUploadPath, Json{{"success", true}, {"documento", "4711"}},
       [&] { addOrder("001", 7); },
       [&] {
         const db::Ordene o = order("001", 7);
         return shown(o.estado, o.noorden);
       },
       "E 7", "X 4711"},
      {"a closed sale", fakebackend::kSaleUploadPath, Json{{"success", true}, {"mensaje", "Venta registrada"}},
       [&] { addClosedSale("001", 5); },
       [&] {
         // A sale with no message yet has NULL here, which reads as empty and gives "P ".
         const db::VentaspData v = sale("001", 5);
         return shown(v.estado, v.errormsg.value_or(QString()));
       },
       "P ", "E Venta registrada",
       "Venta 5 enviada exitosamente, pero no se pudo guardar su estado en este equipo. Libere espacio en el disco "
       "antes de cerrar el programa: su estado se guardará en cuanto haya espacio; si el programa se cierra antes, "
       "la venta se enviará de nuevo."},
  };
}

}  // namespace synctest
