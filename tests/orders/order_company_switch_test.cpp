// The company switch of the order area (the shared switch with the profile's
// parameters): afterwards the dashboard, the products flow and the order are
// those of the new company; a refusal leaves everything of the old one.
#include "orders_fixture.h"
#include "order_area_data.h"

#include "backend/api_client.h"
#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "db/company_parameters.h"
#include "db/db_instance.h"
#include "orders/dashboard_controller.h"
#include "orders/dashboard_screen.h"
#include "orders/full_app_screen.h"
#include "orders/order_controller.h"
#include "orders/products_flow_controller.h"
#include "orders/products_flow_screen.h"
#include "orders/profile_controller.h"
#include "orders/profile_screen.h"
#include "platform/service_locator.h"
#include "support/scripted_text_prompter.h"
#include "ui/swipe_pages.h"

#include <gtest/gtest.h>

namespace orderstest {
namespace {

using orders::FullAppController;
using testsupport::waitUntil;

// Runs the whole shell against scripted server answers and a seeded database holding two
// companies. Each test starts in company "001" with a customer chosen and one product in the
// order, so it can show what a switch replaces and what a refusal keeps.
class OrderCompanySwitchTest : public OrdersTest {
 protected:
  // The order matters: services, session and server answers come first, then the rows, and the
  // shell last, because its screens start loading as soon as they exist.
  void SetUp() override {
    OrdersTest::SetUp();
    auto& locator = platform::ServiceLocator::instance();
    client = std::make_shared<backend::ApiClient>();
    locator.put<backend::ApiClient>(client);
    client->setUserAndCompany(backend::UserLogin{"carla"}, backend::CompanyCode{"001"});
    navigator = std::make_shared<testsupport::RecordingNavigator>();
    locator.put<platform::Navigator>(navigator);
    locator.put<platform::Prompter>(prompter);
    locator.put<ui::TextPrompter>(texts);
    useConnectivity(true);
    // A token unlike the "new-token" of the login answer, so a test can tell whether a refused
    // switch put the old one back.
    backend::AuthStorage::setToken("old-token");
    backend::AuthStorage::setUserData(Json{{"usr_id", "carla"},
                                           {"ciadefault", "001"},
                                           {"cianomcomp", "Distribuidora"},
                                           {"ciarazonsocial", "Distribuidora S.A."}});
    // The position in this list is what the selector's answer refers to: 0 is "001" and 1 is
    // "002".
    fake.answer("POST", "/Seguridadweb/getEmpresasAcc",
                Reply::json(Json{{"cias",
                                  {Json{{"id", "001"}, {"idt", "0991"}, {"razon", "Distribuidora S.A."}},
                                   Json{{"id", "002"}, {"idt", "0992"}, {"razon", "Otra S.A."}, {"direccion", "Calle 2"}}}}}));
    // The login answer still names "001" as default company, so the "002" expected in the session
    // later has to come from the switch itself.
    fake.answer("POST", "/Seguridadweb/getLogin",
                Reply::json(Json{{"success", true}, {"idToken", "new-token"}, {"pKey", "k"}, {"usr_id", "carla"},
                                 {"ciadefault", "001"}}));
    fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(Json{{"cia_nomext", "Otra Sociedad"}}));
    fake.answer("GET", "/Cxcp01/getRegistro", Reply::json(Json{{"par_online", "S"}}));
    fake.answer("GET", "/Cxcp25/getDatosInicio",
                Reply::json(Json{{"success", true}, {"pvtcodigo", "005"}, {"vendedor", "V9"}}));
    answerParamsVendedor(Reply::json(Json{{"success", true}, {"age_bodega", "01"}}));
    // The server lists no orders, so an order seen on the dashboard can only come from the local
    // database.
    fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
    fake.answer("GET", ordersPath("/getResumen"), Reply::json(Json{{"success", false}}));
    app = runTask(platform::ProviderContainer::root().readAsync(db::appDatabaseProvider));
    seedOrderArea(*app, false);
    // The other company: one customer and one stored order waiting to be sent.
    const QDateTime now = QDateTime::currentDateTime();
    app->upsert(app->clientes(), db::Cliente{.empresaId = "002", .idt = "0999", .nombreRazonsocial = "Cliente de Otra",
                                             .tipoPrecio = "01", .estado = "A", .updatedAt = now}
                                     .toCompanion());
    app->upsert(app->ordenes(), db::Ordene{.empresaId = "002", .id = 1, .noorden = "77", .fecha = now,
                                           .cliente = "0999", .vendedor = "V9", .puntoentrega = "", .ruta = "R",
                                           .estado = "P", .updatedAt = now}
                                    .toCompanion());
    app->upsert(app->ordenes1(), db::Ordenes1Data{.empresaId = "002", .id = 1, .linea = 1, .producto = "X", .cantidad = 1,
                                                  .precio = 5, .subtotal = 5, .updatedAt = now}
                                     .toCompanion());

    // The shell with the products flow of company "001": a customer and an order in progress.
    shell = std::make_unique<orders::ShoppingManagerFullApp>(FullAppController::Products);
    // The shell gets a size and is shown like a real window before its pages are looked up.
    shell->resize(480, 800);
    shell->show();
    products = shell->findChild<orders::ProductsFlowScreen*>();
    // The customer and product lists are filled asynchronously; `at(0)` below needs them loaded.
    ASSERT_TRUE(waitUntil([&] { return !products->isInitializing(); }, 20000));
    auto& flow = products->controller();
    runTask(flow.seleccionarCliente(flow.clientes().at(0)));
    runTask(orders::OrderController::registered().addProductToOrder(flow.productos().at(0)));
    // The dashboard page may not exist yet, so the wait first checks for null and then for the end
    // of its loading.
    ASSERT_TRUE(waitUntil([&] { return dashboard() && !dashboard()->isLoading(); }, 20000));
    profile = &shell->findChild<orders::ProfileScreen*>()->controller();
    ASSERT_TRUE(waitUntil([&] { return !profile->isLoading(); }));
  }
  void TearDown() override {
    // The shell goes before the base fixture is taken down, so no screen or controller outlives
    // what they work on. `products` and `profile` point into it and must not be used afterwards.
    shell.reset();
    OrdersTest::TearDown();
  }

  // Looks the page up anew on each call, because a switch puts another one in its place; a stored
  // pointer would go stale. Gives null while there is no dashboard page.
  orders::DashboardController* dashboard() {
    auto* page = qobject_cast<orders::DashboardScreen*>(shell->pages()->page(FullAppController::Dashboard));
    return page ? page->controller() : nullptr;
  }
  Json session() { return backend::AuthStorage::getUserData().value_or(Json::object()); }
  // Scripts a complete switch: the company at `index`, then the password, then waits for the
  // selector's task to end. The answers must be set before the task starts, since the prompts take
  // them while it runs.
  void switchTo(int index) {
    prompter->answers = {index, 0};  // the company, then "OK" of a dialog, if any
    texts->answers = {QStringLiteral("secreto1")};
    runTask(profile->showEmpresaSelector(), 20000);
  }

  std::shared_ptr<backend::ApiClient> client;
  std::shared_ptr<testsupport::RecordingNavigator> navigator;
  // Created with the fixture, so they already exist when `SetUp` registers them as the prompters
  // in the service locator.
  std::shared_ptr<testsupport::RecordingPrompter> prompter = std::make_shared<testsupport::RecordingPrompter>();
  std::shared_ptr<testsupport::ScriptedTextPrompter> texts = std::make_shared<testsupport::ScriptedTextPrompter>();
  std::shared_ptr<db::AppDatabase> app;
  std::unique_ptr<orders::ShoppingManagerFullApp> shell;
  // Both are owned by `shell`; they are only borrowed here.
  orders::ProductsFlowScreen* products = nullptr;
  orders::ProfileController* profile = nullptr;
};

TEST_F(OrderCompanySwitchTest, AfterASwitchDashboardProductsAndOrderAreOfTheNewCompany) {
  // Kept only to compare addresses; the switch may destroy this controller, so it is not read
  // again.
  orders::DashboardController* before = dashboard();
  switchTo(1);

  EXPECT_EQ(session().at("ciadefault"), "002");
  // Later requests carry the company in this header, so it has to change along with the stored
  // session.
  EXPECT_EQ(client->api().options().headers.value("cia_id"), QString("002"));
  EXPECT_TRUE(notices->any("Empresa cambiada"));
  EXPECT_EQ(profile->empresaActual()->id, "002");
  // A new dashboard page, with a controller of its own, lists the new company's order.
  ASSERT_TRUE(waitUntil([&] { return shell->currentPage() == FullAppController::Dashboard; }));
  // Three things must hold: a page exists, its controller is not the old one, and its loading is
  // over. Checking less could read the old company's list or a half-filled one.
  ASSERT_TRUE(waitUntil([&] { return dashboard() && dashboard() != before && !dashboard()->isLoading(); }));
  EXPECT_EQ(dashboard()->empresaId(), "002");
  ASSERT_EQ(dashboard()->listaOrdenes().size(), 1u);
  // The stored number "77" is shown padded with zeros to six digits.
  EXPECT_EQ(dashboard()->listaOrdenes()[0].colnoorden, "000077");
  // Code that finds the dashboard by its tag must reach the new controller, not the one that was
  // replaced.
  EXPECT_EQ(platform::ServiceLocator::instance().tryFind<orders::DashboardController>(
                orders::DashboardController::kTag),
            dashboard());
  // The products flow starts over for the new company; the order in progress is gone.
  auto& flow = products->controller();
  ASSERT_TRUE(waitUntil([&] { return !products->isInitializing() && flow.isReady(); }, 20000));
  // Company "001" has two customers, so a size of one also shows that none of them stayed in the
  // list.
  ASSERT_EQ(flow.clientes().size(), 1u);
  EXPECT_EQ(flow.clientes()[0].idt, "0999");
  EXPECT_FALSE(flow.clienteSeleccionado().has_value());
  EXPECT_TRUE(orders::OrderController::registered().lines().empty());
  // The new company's parameters have the order area's printer defaults.
  const auto& p = app->parametros();
  // Nothing in `SetUp` writes parameters for "002", so this single row comes from the switch.
  const auto rows = app->select(p).where(p.empresa.eq("002")).get();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].destination, db::CompanyParameters::defaultDestination());
  EXPECT_EQ(rows[0].port, 9100);
  EXPECT_EQ(rows[0].paper, "mm80");
}

TEST_F(OrderCompanySwitchTest, ARefusedSwitchLeavesEverythingOfTheOldCompany) {
  // Replaces the answer given in `SetUp`. The password is accepted and only the following step
  // refuses, so the switch has already received a new token when it must back out.
  fake.answer("GET", "/Cxcp25/getDatosInicio",
              Reply::json(Json{{"success", false}, {"titulo", "Sin permiso"}, {"mensaje", "No autorizado"}}));
  orders::DashboardController* before = dashboard();
  auto& flow = products->controller();
  switchTo(1);

  // Proves that the switch got as far as the login; without this, the checks below would also pass
  // if it had never started.
  ASSERT_EQ(fake.requestsTo("/Seguridadweb/getLogin").size(), 1u);
  EXPECT_TRUE(notices->any("Clave incorrecta o error al cambiar"));
  EXPECT_EQ(session().at("ciadefault"), "001");
  EXPECT_EQ(session().at("cianomcomp"), "Distribuidora");
  EXPECT_EQ(backend::AuthStorage::getToken(), QString("old-token"));
  EXPECT_EQ(client->api().options().headers.value("cia_id"), QString("001"));
  EXPECT_EQ(profile->empresaActual()->id, "001");
  // The same controller as before: a refusal does not rebuild the page.
  EXPECT_EQ(dashboard(), before);
  EXPECT_EQ(dashboard()->empresaId(), "001");
  EXPECT_EQ(shell->currentPage(), FullAppController::Products);
  // Work in progress survives as well: the chosen customer and the single order line are still
  // there.
  ASSERT_TRUE(flow.clienteSeleccionado().has_value());
  EXPECT_EQ(flow.clienteSeleccionado()->idt, "0911");
  EXPECT_EQ(orders::OrderController::registered().lines().size(), 1u);
  EXPECT_FALSE(notices->any("Empresa cambiada"));
}

// Here the server agrees to everything and the local database fails, so the switch has to be
// undone after its last remote step.
TEST_F(OrderCompanySwitchTest, AUserRowThatCannotBeWrittenRefusesTheSwitch) {
  // The salesperson's row gives the seller and the till of the new company.
  for (const char* when : {"INSERT", "UPDATE"}) {
    app->rawExecute(QStringLiteral("CREATE TRIGGER usuarios_%1 BEFORE %1 ON usuarios "
                                   "BEGIN SELECT RAISE(ABORT, 'usuarios bloqueada'); END")
                        .arg(QLatin1String(when)));
  }
  orders::DashboardController* before = dashboard();
  switchTo(1);

  EXPECT_TRUE(notices->any("No se pudo actualizar datos de usuario local"));
  // The message names the company the user stays in, taken from the unchanged session.
  EXPECT_TRUE(notices->any("Se sigue trabajando en Distribuidora"));
  EXPECT_FALSE(notices->any("Empresa cambiada"));
  EXPECT_EQ(session().at("ciadefault"), "001");
  EXPECT_EQ(backend::AuthStorage::getToken(), QString("old-token"));
  EXPECT_EQ(client->api().options().headers.value("cia_id"), QString("001"));
  EXPECT_EQ(profile->empresaActual()->id, "001");
  EXPECT_EQ(dashboard(), before);
  // The till belongs to the same change as the user row, so no till of "002" may be left behind.
  EXPECT_TRUE(app->select(app->cajas()).where(app->cajas().empresaId.eq("002")).get().empty());
}

// A logout overtakes a running switch. When the late answer arrives, the switch must notice that
// its session has ended and write nothing back.
TEST_F(OrderCompanySwitchTest, ALogoutWhileTheStartDataAreOnTheirWayIsNeverUndone) {
  navigator->registerPage("homes", [] { return new QWidget; });
  platform::ProviderContainer::root().setState(backend::isLoggedInProvider, true);
  // The handler holds the reply until `release`, which fixes the order of events without relying
  // on timing.
  backendtest::HeldAnswer late(Reply::json(Json{{"success", true}, {"pvtcodigo", "005"}, {"vendedor", "V9"}}));
  fake.on("GET", "/Cxcp25/getDatosInicio", late.handler());
  orders::DashboardController* before = dashboard();
  prompter->answers = {1, 1};  // the company, then "Cerrar sesión"
  texts->answers = {QStringLiteral("secreto1")};

  auto switching = profile->showEmpresaSelector();
  // Once this request is out, the switch is past its login and waiting, the latest point at which
  // the logout can overtake it.
  ASSERT_TRUE(waitUntil([&] { return !fake.requestsTo("/Cxcp25/getDatosInicio").empty(); }));
  runTask(profile->logout(platform::ProviderContainer::root()));
  // Released only after the logout has finished, so the switch resumes with no session left.
  late.release();
  runTask(std::move(switching), 20000);

  EXPECT_FALSE(backend::AuthStorage::getToken().has_value());
  EXPECT_FALSE(backend::AuthStorage::getUserData().has_value());
  // Both HTTP clients carry the session headers; one left on either would still identify the user.
  for (backend::HttpClient* http : {&client->api(), &client->report()}) {
    for (const char* header : {"Authorization", "usr_id", "cia_id"}) {
      EXPECT_FALSE(http->options().headers.contains(QString::fromLatin1(header))) << header;
    }
  }
  EXPECT_FALSE(platform::ProviderContainer::root().read(backend::isLoggedInProvider));
  // Exactly one navigation, made by the logout; the resumed switch adds none.
  EXPECT_EQ(navigator->history, QStringList{"replaceAll:homes"});
  EXPECT_FALSE(notices->any("Empresa cambiada"));
  // An overtaken switch ends silently: it reports neither success nor a wrong password.
  EXPECT_FALSE(notices->any("Clave incorrecta o error al cambiar"));
  EXPECT_EQ(dashboard(), before);
  EXPECT_TRUE(app->select(app->cajas()).where(app->cajas().empresaId.eq("002")).get().empty());
}

TEST_F(OrderCompanySwitchTest, AnExpiredSessionKeepsTheListAndSaysSo) {
  // Fills the list while the session is still valid, so there is something to keep when the next
  // request gets a 401.
  runTask(profile->loadEmpresasFromService());
  ASSERT_EQ(profile->empresas().size(), 2u);
  fake.answer("POST", "/Seguridadweb/getEmpresasAcc", Reply::json(Json{{"error", "x"}}, 401));
  // Not a position in the list, so no company is picked and no login follows.
  prompter->answers = {-1};
  runTask(profile->showEmpresaSelector());
  EXPECT_TRUE(notices->any("Sesion expirada"));
  EXPECT_TRUE(notices->any("Tu sesion ya no es valida. Inicia sesion nuevamente."));
  EXPECT_EQ(profile->empresas().size(), 2u);
  EXPECT_EQ(prompter->asked.size(), 1u);  // the selector opens all the same
}

}  // namespace
}  // namespace orderstest
