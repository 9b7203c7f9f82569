/*
 * Gives an order test its own database, session and recording doubles, plus helpers that seed
 * tables and read stored orders back. SetUp has to run first: the seeding and reading helpers work
 * through the `database` it opens, and chooseCustomer also hands over the `api` it reads from the
 * provider container. Customers that the flow should list have to be added before chooseCustomer,
 * which initialises the flow and picks from its list. Connectivity and navigation are opt-in and
 * reach other code through the shared service locator.
 */
#include "orders_fixture.h"

#include "backend/api_client.h"
#include "backend/auth_storage.h"
#include "backend/module_codes.h"
#include "backend/sync/sync_service.h"
#include "db/db_instance.h"
#include "orders/products_flow_controller.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"

namespace orderstest {

// The base SetUp runs first because the database path below is built from `home`. The session
// comes last, and a test can replace it by calling setSession again.
void OrdersTest::SetUp() {
  BackendTest::SetUp();
  // The pages' database and the synchronisation over it live in this test's home.
  db::resetDbInstanceForTests();
  backend::SyncService::resetInstanceForTests();
  database = std::make_shared<db::AppDatabase>(db::Connection::file(home.documents() + "/orders_test.db"));
  api = platform::ProviderContainer::root().read(backend::apiServiceProvider);
  notices = std::make_shared<testsupport::RecordingNotices>();
  platform::ServiceLocator::instance().put<platform::Notices>(notices);
  setSession(QStringLiteral("001"));
}

// Lets go of `api` before the base fixture is torn down, then resets the process-wide database and
// sync instances so that the next test doesn't inherit them.
void OrdersTest::TearDown() {
  api.reset();
  BackendTest::TearDown();
  db::resetDbInstanceForTests();
  backend::SyncService::resetInstanceForTests();
}

// Joins the two parts without a separator, so `rest` has to bring its own leading slash.
std::string OrdersTest::ordersPath(const char* rest) { return std::string(backend::modules::kOrdersPath) + rest; }

void OrdersTest::answerParamsVendedor(const Reply& reply) { fake.answer("GET", ordersPath("/getParamsVendedor"), reply); }

// Stores only the user id and the default company. Calling it again with another company switches
// the session, but rows already seeded keep the company they were written with.
void OrdersTest::setSession(const QString& company, const QString& login) {
  backend::AuthStorage::setUserData(Json{{"usr_id", login.toStdString()}, {"ciadefault", company.toStdString()}});
}

// Spreads one product over up to three tables, tied together by company and product code. The
// price goes in under `priceList`, and the bar code is derived from the code: "P1" gets "BARP1".
void OrdersTest::addProduct(const QString& code, double precio, double descto, const QString& impuesto,
                            std::optional<double> existencia, const QString& servicio, const QString& priceList,
                            const QString& company) {
  const QDateTime now = QDateTime::currentDateTime();
  database->upsert(database->productos(),
                   db::Producto{.empresaId = company, .producto = code, .descripcion = "Producto " + code,
                                .marca = "Marca", .medida = "UNIDAD", .servicio = servicio, .impuesto = impuesto,
                                .codbarra = "BAR" + code, .factor = 1, .archivoImagen = 0, .estado = "A",
                                .updatedAt = now}
                       .toCompanion());
  database->upsert(database->precios(), db::Precio{.empresaId = company, .producto = code, .codigo = priceList,
                                                   .precio = precio, .descto = descto, .updatedAt = now}
                                            .toCompanion());
  // Tests whether a value is present, not its size: 0 still writes a stock row, while std::nullopt
  // writes none.
  if (existencia) {
    database->upsert(database->stock(), db::StockData{.empresaId = company, .producto = code, .bodega = "01",
                                                      .existencia = *existencia, .updatedAt = now}
                                            .toCompanion());
  }
}

// Always writes for company "001", so a product added for another company can't get a range price
// through this helper.
void OrdersTest::addRange(const QString& code, double desde, double hasta, double precio, double porcentaje) {
  database->upsert(database->precios2(),
                   db::Precios2Data{.empresaId = "001", .producto = code, .unidesde = desde, .unihasta = hasta,
                                    .precio = precio, .porcentaje = porcentaje, .updatedAt = QDateTime::currentDateTime()}
                       .toCompanion());
}

void OrdersTest::addCustomer(const QString& idt, const QString& impuesto, const QString& estado,
                             const QString& company) {
  database->upsert(database->clientes(),
                   db::Cliente{.empresaId = company, .idt = idt, .tipoiden = "C", .cliente = "C" + idt,
                               .nombreRazonsocial = "Cliente " + idt, .direccion = "Av. 1", .direccion2 = "Piso 2",
                               .tipoPrecio = "01", .impuesto = impuesto, .estado = estado,
                               .updatedAt = QDateTime::currentDateTime()}
                       .toCompanion());
}

void OrdersTest::addTax(const QString& code, double porcentaje, const QString& estado) {
  database->upsert(database->impuestos(),
                   db::Impuesto{.empresaId = "001", .impuesto = code, .descripcion = "IVA", .porcentaje = porcentaje,
                                .estado = estado, .updatedAt = QDateTime::currentDateTime()}
                       .toCompanion());
}

void OrdersTest::addUser(const QString& login, const QString& vendedor) {
  database->upsert(database->usuarios(),
                   db::Usuario{.login = login, .nombres = "Ana", .apellidos = "Paz", .pin = "73591",
                               .telefono = "73591", .vendedor = vendedor, .caja = "", .supervisor = "",
                               .empresaId = "001", .archivoImagen = 0, .updatedAt = QDateTime::currentDateTime()}
                       .toCompanion());
}

// Passes `value` through unchanged as the company's `desctosybonif`. The picture is a single zero
// byte, so that column is not empty.
void OrdersTest::setDiscountPermission(const QString& value) {
  db::Parametro row{.empresa = "001", .nombre = "Empresa", .intervaloSync = 25, .desctosybonif = value, .imagenBlob = QByteArray(1, '\0'),
                    .updatedSync = QDateTime::currentDateTime(), .updatedAt = QDateTime::currentDateTime()};
  database->upsert(database->parametros(), row.toCompanion());
}

// The flow has to be initialised before its customer list is read. An `idt` that matches nothing
// selects no one and reports no failure, so the test has to notice that itself.
void OrdersTest::chooseCustomer(orders::ProductsFlowController& flow, const QString& idt) {
  runTask(flow.init(api, nullptr, database));
  for (const orders::ClienteInfo& cliente : flow.clientes()) {
    if (cliente.idt == idt) runTask(flow.seleccionarCliente(cliente));
  }
}

// `network` is taken before the move because the service then owns the source; the raw pointer is
// valid only while that source lives. onInit runs before registration, so code that finds the
// service in the locator gets it initialised. Without `registered`, only the fixture's member
// refers to it.
void OrdersTest::useConnectivity(bool registered) {
  auto source = std::make_unique<ManualConnectivity>();
  network = source.get();
  connectivity = std::make_shared<backend::ConnectivityService>(std::move(source));
  connectivity->onInit();
  if (registered) platform::ServiceLocator::instance().put<backend::ConnectivityService>(connectivity);
}

// Returns the same navigator that the locator holds, so a test can inspect what was recorded.
std::shared_ptr<testsupport::RecordingNavigator> OrdersTest::useRecordingNavigator() {
  auto& locator = platform::ServiceLocator::instance();
  locator.put<backend::ApiClient>(std::make_shared<backend::ApiClient>());
  auto navigator = std::make_shared<testsupport::RecordingNavigator>();
  locator.put<platform::Navigator>(navigator);
  return navigator;
}

// Sorted by ascending id, which gives tests a stable order to index into.
std::vector<db::Ordene> OrdersTest::orders(const QString& company) {
  auto& t = database->ordenes();
  return database->select(t).where(t.empresaId.eq(company)).orderBy({t.id.asc()}).get();
}

// Filters by company as well as order id, so lines of another company under the same id stay out.
// Sorting by `linea` keeps the result in line order.
std::vector<db::Ordenes1Data> OrdersTest::orderLines(qint64 id, const QString& company) {
  auto& t = database->ordenes1();
  return database->select(t).where(t.empresaId.eq(company) && t.id.eq(id)).orderBy({t.linea.asc()}).get();
}

}  // namespace orderstest
