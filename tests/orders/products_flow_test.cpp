// The products flow: where the customers come from, the customer search, the
// salesperson's warehouse and the products listed for a customer.
#include "orders_fixture.h"

#include "backend/connectivity_service.h"
#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "backend/sync/sync_providers.h"
#include "backend/sync/sync_service.h"
#include "backend/session_events.h"
#include "backend/sync/sync_events.h"
#include "db/latest_search.h"
#include "db/product_image.h"
#include "db/product_text_search.h"
#include "db/search_schema.h"
#include "db/db_instance.h"
#include "orders/local_customers.h"
#include "orders/order_controller.h"
#include "orders/product_search.h"
#include "orders/products_flow_controller.h"
#include "platform/log.h"
#include "platform/service_locator.h"
#include "support/worker_hold.h"

#include <QThread>

#include <qcorofuture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <utility>

namespace orderstest {
namespace {

using orders::ClienteInfo;
using orders::ProductsFlowController;
using testsupport::WorkerHold;

class ProductsFlowTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    useConnectivity(false);
  }
  void init() { runTask(flow.init(api, connectivity.get(), database)); }
  template <class List>
  QStringList idts(const List& list) const {
    QStringList out;
    for (const auto& c : list) out << c.idt;
    return out;
  }
  QStringList productCodes() const {
    QStringList out;
    for (const auto& p : flow.productosFiltrados()) out << p.producto;
    return out;
  }
  std::string catalogPath() const { return "/CatalogosService/clientes"; }

  ProductsFlowController flow;
};

TEST_F(ProductsFlowTest, LocalCustomersComeFirstAndAreLoadedOnce) {
  addCustomer("0922", "IVA", "A");
  addCustomer("0911", "IVA", "A");
  addCustomer("0933", "IVA", "A", "002");
  init();
  EXPECT_EQ(idts(flow.clientes()), (QStringList{"0911", "0922"}));  // by legal name
  EXPECT_EQ(idts(flow.clientesFiltrados()), idts(flow.clientes()));
  EXPECT_TRUE(flow.isReady());
  EXPECT_TRUE(fake.requestsTo(catalogPath()).empty());
  addCustomer("0944");
  init();  // later calls do nothing
  EXPECT_EQ(flow.clientes().size(), 2u);
}

TEST_F(ProductsFlowTest, RemoteCatalogueReplacesRepeatedIdentificationsInPlace) {
  fake.answer("GET", catalogPath(),
              Reply::json(Json{{"registros", Json::array({
                                                 {{"idt", " 0911 "}, {"nombre_razonsocial", "Primero"}},
                                                 {{"colcodclte", "0922"}, {"colclinombre", "Segundo"}, {"cupo", 50}},
                                                 {{"idt", ""}},
                                                 {{"idt", "0911"}, {"nombre_razonsocial", "Repetido"}},
                                             })}}));
  init();
  ASSERT_EQ(idts(flow.clientes()), (QStringList{"0911", "0922"}));
  EXPECT_EQ(flow.clientes()[0].nombreRazonsocial, "Repetido");
  EXPECT_EQ(flow.clientes()[0].tipoPrecio, "01");
  EXPECT_EQ(flow.clientes()[0].empresaId, "001");
  EXPECT_EQ(flow.clientes()[1].cliente, "0922");
  EXPECT_EQ(flow.clientes()[1].nombreMostrar(), "Segundo");
  EXPECT_EQ(flow.clientes()[1].cupo, 50);
}

TEST_F(ProductsFlowTest, RemoteSourcesFailOrFallBackToTheOrderList) {
  // The catalogue fails: its error is shown and the order list is not asked.
  fake.answer("GET", catalogPath(), Reply::json(Json{{"message", "caído"}}, 500));
  init();
  EXPECT_TRUE(flow.clientes().empty());
  ASSERT_TRUE(flow.errorMessage().has_value());
  EXPECT_TRUE(flow.errorMessage()->startsWith("Error cargando clientes: ")) << flow.errorMessage()->toStdString();
  EXPECT_TRUE(fake.requestsTo(ordersPath("/getListOrdenes")).empty());

  // An empty catalogue: the customers of the back end's orders, first record of a code wins.
  fake.answer("GET", catalogPath(), Reply::json(Json{{"registros", Json::array()}}));
  fake.answer("POST", ordersPath("/getListOrdenes"),
              Reply::json(Json::array({{{"colcodclte", "0955"}, {"colclinombre", "Tienda"}, {"colvendedor", " V1 "}},
                                       {{"colcodclte", "0955"}, {"colclinombre", "Otra"}},
                                       {{"colcodclte", "0966"}}})));
  runTask(flow.reloadClientes());
  ASSERT_EQ(idts(flow.clientes()), (QStringList{"0955", "0966"}));
  EXPECT_EQ(flow.clientes()[0].nombreComercial, "Tienda");
  EXPECT_EQ(flow.clientes()[0].vendedor, "V1");
  EXPECT_EQ(flow.clientes()[1].nombreRazonsocial, "Cliente 0966");
  EXPECT_EQ(fake.requestsTo(ordersPath("/getListOrdenes")).at(0).json()["limit"], "200");
}

TEST_F(ProductsFlowTest, CustomerSearchWaitsForTheLastKeystroke) {
  flow.buscarClientes("x");  // before init: ignored
  EXPECT_TRUE(home.logged("El controlador no está inicializado, ignorando búsqueda."));
  addCustomer("0911");
  addCustomer("0922");
  database->rawExecute("UPDATE clientes SET nombre_comercial = 'FERRETERIA Sol' WHERE idt = '0922'");
  init();
  flow.buscarClientes("zzz");
  flow.buscarClientes("  ferre ");
  EXPECT_EQ(flow.clientesFiltrados().size(), 2u);  // nothing filtered yet
  ASSERT_TRUE(testsupport::waitUntil([&] { return flow.clientesFiltrados().size() == 1; }));
  EXPECT_EQ(flow.clientesFiltrados()[0].idt, "0922");
  flow.buscarClientes("");
  ASSERT_TRUE(testsupport::waitUntil([&] { return flow.clientesFiltrados().size() == 2; }));
}

TEST_F(ProductsFlowTest, TheCustomerSearchFindsTheSameCustomersInTheSameOrderAsEver) {
  // Listed by legal name, as the local table gives them; each text field
  // compared in any letter case, accented capitals included; "%" and "_" are
  // plain characters.
  struct Row {
    const char* idt;
    const char* cliente;
    const char* legal;
    const char* trade;
    const char* vendedor;
  };
  const Row rows[] = {{"0901", "C0901", "ÁLAMOS Cía. Ltda.", "", "Pedro"},
                      {"0902", "C0902", "Bazar 50% Off", "El_Sol", "Ana"},
                      {"0903", "X77", "Comercial Ñandú", "FERRETERÍA Sol", "Luis"},
                      {"0904", "C0904", "Distribuidora Andina", "Andina", "ana maría"},
                      {"1777", "C1777", "Tienda 0903", "", ""}};
  for (const Row& r : rows) {
    addCustomer(QString::fromUtf8(r.idt));
    database->rawExecute(
        "UPDATE clientes SET cliente = ?, nombre_razonsocial = ?, nombre_comercial = ?, vendedor = ? WHERE idt = ?",
        {QString::fromUtf8(r.cliente), QString::fromUtf8(r.legal), QString::fromUtf8(r.trade),
         QString::fromUtf8(r.vendedor), QString::fromUtf8(r.idt)});
  }
  init();
  const QStringList all{"0902", "0903", "0904", "1777", "0901"};
  ASSERT_EQ(idts(flow.clientes()), all);
  const std::pair<const char*, QStringList> cases[] = {
      {"", all},
      {"   ", all},
      {" sol ", {"0902", "0903"}},        // trade names
      {"álamos", {"0901"}},                // "ÁLAMOS"
      {"FERRETERÍA", {"0903"}},
      {"ñandú", {"0903"}},
      {"x77", {"0903"}},                   // the customer code
      {"0903", {"0903", "1777"}},          // identification, legal name
      {"ana", {"0902", "0904"}},           // salespeople
      {"50%", {"0902"}},
      {"_", {"0902"}},
      {"%", {"0902"}},
      {"zzz", {}},
  };
  for (const auto& [text, expected] : cases) {
    runTask(flow.filtrarClientes(QString::fromUtf8(text)));
    EXPECT_EQ(idts(flow.clientesFiltrados()), expected) << text;
    EXPECT_FALSE(flow.isSearchingClientes());
  }
}

// A shop with more customers than the list holds: the search answers from
// the whole local table, by name and by number, in the list's order.
TEST_F(ProductsFlowTest, ACustomerPastTheListsBoundIsFoundByNameAndByNumber) {
  std::vector<db::ClientesCompanion> rows;
  const auto row = [&](const QString& idt, const QString& name) {
    rows.push_back(db::Cliente{.empresaId = "001", .idt = idt, .tipoiden = "C", .cliente = "C" + idt,
                               .nombreRazonsocial = name, .tipoPrecio = "01", .impuesto = "IVA", .estado = "A",
                               .updatedAt = QDateTime::currentDateTime()}
                       .toCompanion());
  };
  for (int i = 0; i < orders::LocalCustomers::kListLimit; ++i) {
    row(QStringLiteral("07%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("ANDRADE LUNA JOSE %1").arg(i));
  }
  for (int i = 30; i < 40; ++i) {
    row(QStringLiteral("09%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("VARGAS CASTRO MARIA %1").arg(i));
  }
  database->batch([&](db::Batch& b) { b.upsertAll(database->clientes(), rows); });
  init();
  ASSERT_EQ(flow.clientes().size(), size_t(orders::LocalCustomers::kListLimit));  // the list stays bounded
  const std::pair<const char*, QStringList> cases[] = {
      {"0900000033", {"0900000033"}},
      {"VARGAS CASTRO MARIA 33", {"0900000033"}},
      {"vargas castro maria 3", {"0900000030", "0900000031", "0900000032", "0900000033", "0900000034",
                                 "0900000035", "0900000036", "0900000037", "0900000038", "0900000039"}},
      {"andrade luna jose 9999", {"0700009999"}},
  };
  for (const auto& [text, expected] : cases) {
    runTask(flow.filtrarClientes(QString::fromUtf8(text)));
    EXPECT_EQ(idts(flow.clientesFiltrados()), expected) << text;
  }
  // Through the screen's box, with its delay, as a person types it.
  flow.buscarClientes("maria 37");
  ASSERT_TRUE(testsupport::waitUntil([&] { return idts(flow.clientesFiltrados()) == QStringList{"0900000037"}; }));
}

TEST_F(ProductsFlowTest, OnlyTheNewestCustomerSearchIsShown) {
  for (const char* idt : {"0911", "0922", "0933"}) addCustomer(idt);
  init();
  const QStringList all = idts(flow.clientes());
  std::vector<QStringList> seen;
  QObject::connect(&flow, &ProductsFlowController::changed, [&] { seen.push_back(idts(flow.clientesFiltrados())); });
  const auto shown = [&](const QStringList& list) { return std::find(seen.begin(), seen.end(), list) != seen.end(); };
  // Keystrokes faster than the worker answers: each search supersedes the one before.
  auto hold = std::make_unique<WorkerHold>(flow.customerSearches());
  auto older = flow.filtrarClientes("0911");
  auto newer = flow.filtrarClientes("0922");
  hold->release();
  runTask(std::move(older));
  runTask(std::move(newer));
  EXPECT_FALSE(flow.isSearchingClientes());
  EXPECT_EQ(idts(flow.clientesFiltrados()), QStringList{"0922"});
  EXPECT_FALSE(shown({"0911"}));

  // The customers read again, or the flow started over, while a search is on
  // its way: its answer, over the list before, never shows.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"reload", [&] { runTask(flow.reloadClientes()); }},
      {"reset", [&] { flow.reset(); }},
  };
  for (const auto& [name, step] : steps) {
    seen.clear();
    hold = std::make_unique<WorkerHold>(flow.customerSearches());
    auto dropped = flow.filtrarClientes("0933");
    hold->release();  // its answer comes back through the event loop, after the step
    step();
    runTask(std::move(dropped));
    EXPECT_FALSE(flow.isSearchingClientes()) << name;
    EXPECT_FALSE(shown({"0933"})) << name;
  }
  EXPECT_TRUE(flow.clientesFiltrados().empty());  // after the reset
}

TEST_F(ProductsFlowTest, ACycleThatStoredCustomersIsFoundAndPricedAnewWithoutALogout) {
  addCustomer("0911");
  addCustomer("0922");
  addProduct("A", 2);                            // price list "01"
  addProduct("B", 4);
  addProduct("A", 7, 0, "S", 10.0, "N", "02");  // the same products in the list "02"
  addProduct("B", 9, 0, "S", 10.0, "N", "02");
  init();
  orders::OrderController order;
  order.setDb(database);
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  ASSERT_EQ(productCodes(), (QStringList{"A", "B"}));
  runTask(order.addProductToOrder(flow.productos().at(0)));  // A at 2
  runTask(flow.filtrarClientes("tienda"));
  EXPECT_TRUE(flow.clientesFiltrados().empty());

  // What a cycle stores: a new customer, another renamed, and the chosen one
  // moved to another price list. Nothing is read before the cycle says so.
  addCustomer("0933");
  database->rawExecute("UPDATE clientes SET nombre_razonsocial = 'Tienda Nueva' WHERE idt = '0933'");
  database->rawExecute("UPDATE clientes SET nombre_razonsocial = 'Tienda Renombrada' WHERE idt = '0922'");
  database->rawExecute("UPDATE clientes SET tipo_precio = '02' WHERE idt = '0911'");
  ASSERT_EQ(flow.clientes().size(), 2u);
  backend::SyncEvents::instance().announceCycleEnded("001", true);

  // The search shown runs again over the list read again.
  ASSERT_TRUE(testsupport::waitUntil([&] { return idts(flow.clientesFiltrados()) == QStringList{"0933", "0922"}; }));
  EXPECT_EQ(idts(flow.clientes()), (QStringList{"0911", "0933", "0922"}));
  EXPECT_FALSE(flow.isSearchingClientes());
  // The chosen customer stays chosen, with its new price list, and its
  // products are priced in it; the line already in the order keeps its price.
  ASSERT_TRUE(flow.clienteSeleccionado().has_value());
  EXPECT_EQ(flow.clienteSeleccionado()->idt, "0911");
  EXPECT_EQ(flow.clienteSeleccionado()->tipoPrecio, "02");
  EXPECT_EQ(flow.tipoPrecio(), QString("02"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !flow.isLoadingProductos() && !flow.productos().empty(); }));
  EXPECT_EQ(flow.productos().at(0).precio, 7);
  EXPECT_EQ(flow.productos().at(1).precio, 9);
  runTask(order.addProductToOrder(flow.productos().at(1)));  // B at 9
  ASSERT_EQ(order.lines().size(), 2u);
  EXPECT_EQ(order.lines()[0]->precio, 2);
  EXPECT_EQ(order.lines()[1]->precio, 9);

  // A cycle of another company, or one that stored no customers, reads nothing;
  // the next one that stored some reads them all.
  database->rawExecute("UPDATE clientes SET nombre_razonsocial = 'Tienda Tercera' WHERE idt = '0911'");
  backend::SyncEvents::instance().announceCycleEnded("002", true);
  backend::SyncEvents::instance().announceCycleEnded("001", false);
  // After any read those would have started, on the same worker: the list
  // and the customer chosen are as they were (a search reads the table itself).
  flow.customerSearches().run([](db::AppDatabase&) { return 0; }).waitForFinished();
  EXPECT_EQ(flow.clientes().at(0).nombreRazonsocial, "Cliente 0911");
  EXPECT_EQ(flow.clienteSeleccionado()->nombreRazonsocial, "Cliente 0911");
  EXPECT_EQ(flow.clientesFiltrados().size(), 2u);
  // While the search runs again, the answer before stays on screen.
  std::vector<size_t> shown;
  QObject::connect(&flow, &ProductsFlowController::changed, [&] { shown.push_back(flow.clientesFiltrados().size()); });
  backend::SyncEvents::instance().announceCycleEnded("001", true);
  ASSERT_TRUE(testsupport::waitUntil([&] { return flow.clientesFiltrados().size() == 3; }));
  EXPECT_EQ(flow.clienteSeleccionado()->nombreRazonsocial, "Tienda Tercera");
  EXPECT_EQ(shown.front(), 2u);
  EXPECT_FALSE(flow.isLoadingProductos());  // the same price list: the products stay as they are
  EXPECT_EQ(flow.productos().at(0).precio, 7);
}

TEST_F(ProductsFlowTest, ACustomerReadAfterACycleNeverLandsOverANewerList) {
  addCustomer("0911");
  init();
  addCustomer("0922");
  // A reset (company switch, logout) while the read is on its way: the new
  // company's list stays empty until its own start.
  auto hold = std::make_unique<WorkerHold>(flow.customerSearches());
  auto reading = flow.refreshClientes();
  hold->release();
  flow.reset();
  runTask(std::move(reading));
  EXPECT_TRUE(flow.clientes().empty());
  // The list loaded anew meanwhile wins over the read before it.
  init();
  hold = std::make_unique<WorkerHold>(flow.customerSearches());
  auto older = flow.refreshClientes();
  std::promise<void> read;
  flow.customerSearches().run([&read](db::AppDatabase&) {
    read.set_value();
    return true;
  });
  hold->release();
  read.get_future().wait();  // the read has seen both customers; its answer waits for the event loop
  database->rawExecute("DELETE FROM clientes WHERE idt = '0922'");
  runTask(flow.reloadClientes());
  runTask(std::move(older));
  EXPECT_EQ(idts(flow.clientes()), QStringList{"0911"});
  // An empty read keeps the list as it is.
  database->rawExecute("DELETE FROM clientes");
  runTask(flow.refreshClientes());
  EXPECT_EQ(idts(flow.clientes()), QStringList{"0911"});
}

TEST_F(ProductsFlowTest, AControllerGoneWhileItWaitsIsLeftAlone) {
  // The back end answers late; the controller goes before the answer comes.
  const auto late = std::chrono::milliseconds(200);
  fake.answer("GET", catalogPath(),
              Reply::json(Json{{"registros", Json::array({{{"idt", "0911"}, {"nombre_razonsocial", "Remoto"}}})}})
                  .after(late));
  answerParamsVendedor(Reply::json(Json{{"success", true}, {"age_bodega", "B2"}}).after(late));
  auto& order = orders::OrderController::registered();
  const platform::Provider<bool> screen("screen", [](platform::Ref&) { return true; });
  using Wait = std::function<QCoro::Task<void>(ProductsFlowController&)>;
  const auto initialised = [&](ProductsFlowController& c) { runTask(c.init(api, connectivity.get(), database)); };
  const std::pair<const char*, Wait> waits[] = {
      {"customers from the back end", [&](ProductsFlowController& c) { return c.init(api, connectivity.get(), database); }},
      {"screen start-up",
       [&](ProductsFlowController& c) {
         return c.prepareForScreen(order, platform::Ref(platform::ProviderContainer::root(), screen));
       }},
      {"customers read again",
       [&](ProductsFlowController& c) {
         initialised(c);
         return c.reloadClientes();
       }},
      {"salesperson's warehouse",
       [&](ProductsFlowController& c) {
         initialised(c);
         return c.seleccionarCliente(c.clientes().at(0));
       }},
      {"customer search",
       [&](ProductsFlowController& c) {
         initialised(c);
         return c.filtrarClientes("09");
       }},
      {"customers read after a cycle",
       [&](ProductsFlowController& c) {
         initialised(c);
         return c.refreshClientes();
       }},
  };
  for (const auto& [name, start] : waits) {
    auto gone = std::make_unique<ProductsFlowController>();
    bool finished = false;
    auto waiting = [](QCoro::Task<void> task, bool& done) -> QCoro::Task<void> {
      co_await std::move(task);
      done = true;
    }(start(*gone), finished);
    gone.reset();
    EXPECT_TRUE(testsupport::waitUntil([&] { return finished; })) << name;
  }
}

TEST_F(ProductsFlowTest, ProductsListedForTheCustomer) {
  addCustomer("0911");
  addProduct("GOOD", 2);                                      // stock 10
  addProduct("EMPTY", 2, 0, "S", 0.0);                        // no stock: not listed
  addProduct("SERV", 5, 0, "N", std::nullopt, "S");           // a service without stock row
  addProduct("FREE", 0);                                      // price 0: not listed
  addProduct("OTHER", 3, 0, "S", 10.0, "N", "02");            // another price list
  init();
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  EXPECT_EQ(productCodes(), (QStringList{"GOOD", "SERV"}));
  EXPECT_EQ(flow.productosFiltrados()[1].existencia, 0);
  EXPECT_EQ(flow.bodega(), QString("01"));
  EXPECT_FALSE(flow.isLoadingProductos());

  // A search in lower case finds capitals in the code, description or barcode.
  flow.updateSearch(" go ");
  EXPECT_TRUE(testsupport::waitUntil([&] { return productCodes() == QStringList{"GOOD"}; }));
  flow.updateSearch("barserv");
  EXPECT_TRUE(testsupport::waitUntil([&] { return productCodes() == QStringList{"SERV"}; }));

  // A customer of the local table without a price list matches only the empty code.
  database->rawExecute("UPDATE clientes SET tipo_precio = '' WHERE idt = '0911'");
  runTask(flow.reloadClientes());
  EXPECT_EQ(flow.clientes().at(0).tipoPrecio, "");
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  EXPECT_TRUE(flow.productos().empty());

  flow.limpiarClienteYProductos();
  EXPECT_FALSE(flow.clienteSeleccionado().has_value());
  EXPECT_EQ(flow.clientes().size(), 1u);
}

TEST_F(ProductsFlowTest, WarehouseComesFromTheSalespersonOnlyOnline) {
  addCustomer("0911");
  addProduct("P", 2, 0, "S", std::nullopt);
  database->upsert(database->stock(), db::StockData{.empresaId = "001", .producto = "P", .bodega = "B2",
                                                    .existencia = 4, .updatedAt = QDateTime::currentDateTime()}
                                          .toCompanion());
  answerParamsVendedor(Reply::json(Json{{"success", true}, {"age_bodega", " B2 "}}));
  init();
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  EXPECT_EQ(flow.bodega(), QString("B2"));
  ASSERT_EQ(productCodes(), (QStringList{"P"}));
  EXPECT_EQ(flow.productos()[0].existencia, 4);

  network->report(false);
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  EXPECT_EQ(flow.bodega(), QString("01"));
  EXPECT_TRUE(flow.productos().empty());

  network->report(true);
  answerParamsVendedor(Reply::json(Json{{"message", "x"}}, 500));
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  EXPECT_EQ(flow.bodega(), QString("01"));
  EXPECT_FALSE(flow.errorMessage().has_value());  // a failed lookup is silent
}

TEST_F(ProductsFlowTest, BarcodeAddsTheFirstMatchingProductToTheOrder) {
  auto& order = orders::OrderController::registered();
  order.setDb(database);
  addCustomer("0911");
  addProduct("7861", 2);
  addProduct("7862", 3);
  for (int i = 0; i < orders::ProductSearch::kPageSize; ++i) addProduct(QString("1%1").arg(i, 3, 10, QChar('0')), 1);
  addProduct("9990", 4, 0, "S", 0.0);  // no stock: not sold to the customer
  init();
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  ASSERT_EQ(flow.productos().size(), size_t(orders::ProductSearch::kPageSize));  // the 786x are not on the first page
  runTask(flow.scanBarcode("786"));
  ASSERT_EQ(order.lines().size(), 1u);
  EXPECT_EQ(order.lines()[0]->product().producto, "7861");
  EXPECT_TRUE(notices->any("'Producto 7861' agregado."));
  for (const char* code : {"999", "86"}) {  // no such code; a code is matched from its start only
    runTask(flow.scanBarcode(code));
    EXPECT_EQ(flow.errorMessage(), QString("Producto no encontrado para código: ") + code);
  }
  EXPECT_EQ(order.lines().size(), 1u);
}

TEST_F(ProductsFlowTest, AScannedCodeMatchesTheStartOfACodeWithEveryCharacterTakenAsItself) {
  for (const char* code : {"A*1", "A?2", "A[3]", "AB", "Ab", "ÁB", "A%", "A_"}) addProduct(QString::fromUtf8(code), 1);
  const char* const cases[][2] = {{"A*", "A*1"}, {"A?", "A?2"}, {"A[", "A[3]"}, {"A[3]", "A[3]"}, {"Ab", "Ab"},
                                  {"a", ""},     {"Á", "ÁB"},   {"A%", "A%"},   {"A_", "A_"},     {"A", "A%"},
                                  {"*", ""},     {"B", ""},     {"AB*", ""}};
  for (const auto& [scanned, expected] : cases) {
    const auto found = orders::ProductSearch::firstByCode(*database, {"001", "01", "01"}, QString::fromUtf8(scanned));
    EXPECT_EQ(found ? found->producto : QString(), QString::fromUtf8(expected)) << scanned;
  }
}

TEST_F(ProductsFlowTest, ProductsComeAPageAtATimeEachWithThePicturesOfItsRows) {
  addCustomer("0911");
  const int total = orders::ProductSearch::kPageSize + 5;
  for (int i = 0; i < total; ++i) addProduct(QString("P%1").arg(i, 3, 10, QChar('0')), 1);
  const QString later = QString("P%1").arg(total - 1, 3, 10, QChar('0'));  // on the second page
  database->rawExecute("UPDATE productos SET archivo_imagen = 7 WHERE producto IN ('P000', ?)", {later});
  database->upsert(database->archivo(), db::ProductImage::companion("001", 7, QByteArray("PNG")));
  init();
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  ASSERT_EQ(flow.productosFiltrados().size(), size_t(orders::ProductSearch::kPageSize));
  EXPECT_TRUE(flow.hasMoreProductos());
  // The page's rows come with their pictures, read where the page was read:
  // the list reads none itself.
  EXPECT_EQ(flow.productos()[0].imagenBlob, QByteArray("PNG"));
  EXPECT_EQ(flow.productos()[1].imagenBlob, std::nullopt);
  // A row of a later page has its picture read with that page, not before.
  database->upsert(database->archivo(), db::ProductImage::companion("001", 7, QByteArray("PNG2")));

  runTask(flow.loadMoreProductos());
  ASSERT_EQ(flow.productosFiltrados().size(), size_t(total));
  EXPECT_EQ(flow.productosFiltrados().back().producto, later);
  EXPECT_EQ(flow.productosFiltrados().back().imagenBlob, QByteArray("PNG2"));
  EXPECT_EQ(flow.productosFiltrados().front().imagenBlob, QByteArray("PNG"));
  EXPECT_FALSE(flow.hasMoreProductos());
  runTask(flow.loadMoreProductos());
  EXPECT_EQ(flow.productosFiltrados().size(), size_t(total));

  // Changes that arrive together run one search, for the last text.
  int searches = 0;
  QObject::connect(&flow, &ProductsFlowController::changed, [&] { searches += flow.isLoadingProductos() ? 1 : 0; });
  flow.updateSearch("P0");
  flow.updateSearch("P03");
  flow.updateSearch("P034");
  ASSERT_TRUE(testsupport::waitUntil([&] { return productCodes() == QStringList{"P034"}; }));
  EXPECT_EQ(searches, 1);
}

TEST_F(ProductsFlowTest, APageWhosePictureReadIsInterruptedByANewerSearchLogsNothing) {
  addCustomer("0911");
  addProduct("A", 1);
  database->rawExecute("UPDATE productos SET archivo_imagen = 7 WHERE producto = 'A'");
  // A picture read that never ends until it is interrupted.
  database->rawExecute("DROP TABLE archivo");
  database->rawExecute(
      "CREATE VIEW archivo AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)"
      " SELECT '001' AS empresa_id, '7' AS id, X'00' AS imagen_blob FROM n WHERE i < 0");
  std::mutex lock;  // the worker logs too
  QStringList logged;
  platform::setLogSink([&](const QString& line) {
    const std::lock_guard<std::mutex> locked(lock);
    logged << line;
  });
  init();
  auto choosing = flow.seleccionarCliente(flow.clientes().at(0));
  // The warehouse known, the page's query is on the worker.
  ASSERT_TRUE(testsupport::waitUntil([&] { return flow.bodega().has_value(); }));
  // Time for the worker to reach the picture's read (the outcome does not
  // depend on it: an interrupt that comes earlier fails the page's own query).
  QThread::msleep(300);
  // Keystrokes until one lands while the page's job runs (one that comes
  // between two statements interrupts nothing); their text finds no product.
  int typed = 0;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    if (choosing.isReady()) return true;
    flow.updateSearch(QString("zz%1").arg(++typed));
    return false;
  }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !flow.isLoadingProductos(); }));
  platform::setLogSink({});
  EXPECT_TRUE(productCodes().isEmpty());
  EXPECT_FALSE(flow.errorMessage().has_value());
  EXPECT_TRUE(logged.filter("imagen").isEmpty()) << logged.join("\n").toStdString();
}

TEST_F(ProductsFlowTest, OnlyTheNewestSearchIsShownNorAPageMoreOfAnOlderText) {
  addCustomer("0911");
  const int total = orders::ProductSearch::kPageSize + 5;
  for (int i = 0; i < total; ++i) addProduct(QString("P%1").arg(i, 3, 10, QChar('0')), 1);
  init();
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  ASSERT_TRUE(flow.hasMoreProductos());
  const QStringList firstPage = productCodes();

  // A page more of the list shown is asked, and the text changes before the
  // worker answers (it is held until the last keystroke, so that nothing
  // given to it meanwhile can come back at once, however fast it is).
  WorkerHold hold(flow.searches());
  auto more = flow.loadMoreProductos();
  const QStringList beforeTyping = productCodes();
  ASSERT_EQ(beforeTyping, firstPage);
  std::vector<QStringList> seen;
  QObject::connect(&flow, &ProductsFlowController::changed, [&] { seen.push_back(productCodes()); });
  // Keystrokes faster than the queries, each query started at once: each one
  // supersedes the one before (dropped, interrupted, or finished and ignored).
  for (const char* text : {"P0", "P03", "P034"}) {
    flow.updateSearch(QString::fromLatin1(text));
    flow.buscarProductos();
  }
  hold.release();
  runTask(std::move(more));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !flow.isLoadingProductos(); }));
  EXPECT_EQ(productCodes(), QStringList{"P034"});
  EXPECT_FALSE(flow.errorMessage().has_value());
  EXPECT_FALSE(flow.hasMoreProductos());
  ASSERT_FALSE(seen.empty());
  for (const QStringList& shown : seen) {
    EXPECT_TRUE(shown == beforeTyping || shown == QStringList{"P034"}) << shown.join(',').toStdString();
  }
}

TEST_F(ProductsFlowTest, AResetOrANewCustomerWhileAQueryRunsShowsNothingOfIt) {
  addCustomer("0911");
  addCustomer("0912");
  database->rawExecute("UPDATE clientes SET tipo_precio = '02' WHERE idt = '0912'");
  addProduct("A", 2);
  addProduct("B", 2, 0, "S", 10.0, "N", "02");  // the price list of 0912
  init();
  std::vector<QStringList> seen;
  QObject::connect(&flow, &ProductsFlowController::changed, [&] { seen.push_back(productCodes()); });
  const auto runningQueryThen = [&](const std::function<void()>& step) {
    runTask(flow.seleccionarCliente(flow.clientes().at(0)));
    ASSERT_EQ(productCodes(), QStringList{"A"});
    flow.updateSearch("a");
    auto query = flow.buscarProductos();
    QThread::msleep(50);  // the worker answers; the answer is not taken yet
    seen.clear();
    step();
    runTask(std::move(query));
  };

  // Another customer: only its own products are ever shown.
  runningQueryThen([&] { runTask(flow.seleccionarCliente(flow.clientes().at(1))); });
  EXPECT_EQ(productCodes(), QStringList{"B"});
  for (const QStringList& shown : seen) EXPECT_TRUE(shown.isEmpty() || shown == QStringList{"B"});

  // The order saved: the list stays empty and nothing is loading.
  runningQueryThen([&] { flow.limpiarClienteYProductos(); });
  EXPECT_TRUE(flow.productos().empty());
  EXPECT_FALSE(flow.isLoadingProductos());
  for (const QStringList& shown : seen) EXPECT_TRUE(shown.isEmpty());

  // The session moves to another company: the flow starts over with nothing of the old one.
  runningQueryThen([&] { backend::SessionEvents::instance().announceSessionMoved(); });
  EXPECT_TRUE(flow.productos().empty());
  EXPECT_FALSE(flow.isLoadingProductos());
  EXPECT_FALSE(flow.errorMessage().has_value());
  for (const QStringList& shown : seen) EXPECT_TRUE(shown.isEmpty());
  addCustomer("0922", "IVA", "A", "002");
  addProduct("C", 2, 0, "S", 10.0, "N", "01", "002");
  setSession("002");
  init();
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  EXPECT_EQ(productCodes(), QStringList{"C"});
}

TEST_F(ProductsFlowTest, TheSearchTableGivesThePlainStatementsRows) {
  for (const char* code : {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"}) addProduct(code, 2);
  addProduct("P9", 0);                                      // price 0: never listed
  addProduct("PA", 2, 0, "S", 0.0);                         // no stock
  addProduct("PB", 2, 0, "S", 10.0, "N", "01", "002");     // another company
  const char* const texts[][2] = {{"P1", "Café molido"}, {"P2", "CAFÉ INSTANTÁNEO"}, {"P3", "Yogur 50% menos"},
                                  {"P4", "Yogur 50 gramos"}, {"P5", "Queso_fresco"}, {"P6", "Queso fresco"},
                                  {"P7", "Pan"}, {"P8", "Pan"}, {"P9", "Pan"}, {"PA", "Pan"}, {"PB", "Café"}};
  for (const auto& [code, descripcion] : texts) {
    database->rawExecute(QStringLiteral("UPDATE productos SET descripcion = ? WHERE producto = ?"),
                         {QString::fromUtf8(descripcion), QString::fromUtf8(code)});
  }
  const char* const terms[] = {"", "café", "CAFÉ", " Café Molido ", "50%", "o_f", "_", "%", "barp1", "p1",
                               "pan", "marca", "xyz", "é", "eso fr"};
  const auto pages = [&] {
    std::vector<QStringList> out;
    for (const char* term : terms) {
      for (const auto& [limit, offset] : {std::pair{30, 0}, std::pair{2, 1}}) {
        QStringList codes;
        for (const auto& p : orders::ProductSearch::page(*database, {"001", "01", "01"}, QString::fromUtf8(term), limit, offset)) {
          codes << p.producto;
        }
        out.push_back(codes);
      }
    }
    return out;
  };
  ASSERT_TRUE(db::ProductTextSearch::filter(*database, QStringLiteral("queso"), db::SearchWildcards::Like).narrowed());
  const std::vector<QStringList> narrowed = pages();
  // Without the search table every search is the plain statement.
  database->rawExecute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(db::SearchSchema::kSearchTable)));
  ASSERT_FALSE(db::ProductTextSearch::filter(*database, QStringLiteral("queso"), db::SearchWildcards::Like).narrowed());
  EXPECT_EQ(narrowed, pages());
  EXPECT_EQ(narrowed[2], (QStringList{"P1"}));  // "café": LOWER leaves "É" apart, as before
  EXPECT_EQ(narrowed[10], (QStringList{"P5", "P6"}));  // "o_f": "_" is any one character here
}

TEST_F(ProductsFlowTest, AMovedSessionStartsTheFlowOver) {
  addCustomer("0911");
  addProduct("A", 2);
  init();
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  ASSERT_FALSE(flow.productos().empty());
  int resets = 0;
  QObject::connect(&flow, &ProductsFlowController::wasReset, [&] { ++resets; });
  backend::SessionEvents::instance().announceSessionMoved();
  EXPECT_EQ(resets, 1);
  EXPECT_TRUE(flow.clientes().empty());
  EXPECT_FALSE(flow.clienteSeleccionado().has_value());
  EXPECT_TRUE(flow.productos().empty());
  EXPECT_FALSE(flow.isReady());
  // The next start-up loads the company of the session.
  addCustomer("0922", "IVA", "A", "002");
  setSession("002");
  init();
  EXPECT_EQ(idts(flow.clientes()), QStringList{"0922"});
}

TEST_F(ProductsFlowTest, ScreenStartUpSynchronisesWhenNoCustomerIsKnown) {
  // The provider container's database and a logged-out state: the cycle returns at once.
  auto& locator = platform::ServiceLocator::instance();
  locator.put<backend::ConnectivityService>(connectivity);
  fake.answer("GET", catalogPath(), Reply::json(Json{{"registros", Json::array()}}));
  fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
  auto& registered = ProductsFlowController::registered();
  EXPECT_EQ(&ProductsFlowController::registered(), &registered);  // one for the run
  auto& order = orders::OrderController::registered();
  const platform::Provider<bool> screen("screen", [](platform::Ref&) { return true; });
  runTask(registered.prepareForScreen(order, platform::Ref(platform::ProviderContainer::root(), screen)), 20000);
  EXPECT_EQ(registered.errorMessage(),
            QString("No hay clientes sincronizados en la base local. Verifique conectividad y credenciales de "
                    "sincronización."));
  EXPECT_TRUE(order.db() != nullptr);
  EXPECT_EQ(order.db(), registered.db());
  EXPECT_TRUE(order.apiService() != nullptr);
}

TEST_F(ProductsFlowTest, TheFirstOpeningDuringTheLoginsCycleShowsTheCustomersOnceStored) {
  // The login's cycle is on its way (held at its first download) when the
  // products tab first opens with no customer in the local table.
  platform::ServiceLocator::instance().put<backend::ConnectivityService>(connectivity);
  backend::AuthStorage::setToken("token-1");
  auto& root = platform::ProviderContainer::root();
  root.setState(backend::isLoggedInProvider, true);
  fake.answer("GET", catalogPath(), Reply::json(Json{{"registros", Json::array()}}));
  fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
  const platform::Provider<bool> screen("screen", [](platform::Ref&) { return true; });
  const platform::Ref ref(root, screen);
  std::shared_ptr<backend::SyncService> sync = QCoro::waitFor(root.readAsync(backend::syncServiceProvider));
  database = QCoro::waitFor(root.readAsync(db::appDatabaseProvider));  // the one the cycle and the tab use
  orders::OrderController order;
  const QString waiting("Sin datos locales. Sincronizando clientes y productos...");
  const QString none(
      "No hay clientes sincronizados en la base local. Verifique conectividad y credenciales de sincronización.");

  for (const bool stored : {false, true}) {
    std::promise<void> gate;
    struct Release {
      std::promise<void>& gate;
      bool done = false;
      void operator()() {
        if (!std::exchange(done, true)) gate.set_value();
      }
      ~Release() { (*this)(); }  // never leaves the fake back end's thread waiting
    } release{gate};
    fake.on("GET", "/CatalogosService/periodos", [opened = gate.get_future().share()](const auto&) {
      opened.wait();
      return Reply::empty(404);
    });
    fake.clearLog();
    auto login = sync->syncAll(ref);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fake.requestsTo("/CatalogosService/periodos").empty(); }));

    ProductsFlowController tab;
    runTask(tab.prepareForScreen(order, ref));
    EXPECT_TRUE(tab.clientes().empty()) << stored;
    EXPECT_EQ(tab.errorMessage(), waiting) << stored;  // not yet "none": the customers are on their way
    if (stored) addCustomer("0911");
    release();
    runTask(std::move(login));
    if (stored) {
      EXPECT_TRUE(testsupport::waitUntil([&] { return idts(tab.clientes()) == QStringList{"0911"}; }));
      EXPECT_EQ(tab.errorMessage(), waiting);
      EXPECT_TRUE(tab.isReady());
    } else {
      EXPECT_TRUE(testsupport::waitUntil([&] { return tab.errorMessage() == none; }));
      EXPECT_TRUE(tab.clientes().empty());
    }
  }
}

}  // namespace
}  // namespace orderstest
