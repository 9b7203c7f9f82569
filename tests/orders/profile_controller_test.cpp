// The profile tab: the company data shown and the logout to the launcher.
#include "orders_fixture.h"

#include "backend/api_client.h"
#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "orders/order_controller.h"
#include "orders/products_flow_controller.h"
#include "orders/profile_controller.h"
#include "platform/key_value_store.h"
#include "platform/service_locator.h"
#include "support/full_disk.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace orderstest {
namespace {

using orders::ProfileController;

// Checks which company data a profile shows and what a logout changes, using a real
// ProfileController over the fixture's database. SetUp puts a recording navigator and prompter in
// the service locator, where the tests then script and inspect them. A test queues the prompter's
// answer, runs the logout task to its end, then reads the recorded navigation, the notices and the
// stored session. The logout cases cover a refusal, a success, a launcher page that is not
// registered and a full disk.
class ProfileControllerTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    auto& locator = platform::ServiceLocator::instance();
    navigator = std::make_shared<testsupport::RecordingNavigator>();
    locator.put<platform::Navigator>(navigator);
    prompter = std::make_shared<testsupport::RecordingPrompter>();
    locator.put<platform::Prompter>(prompter);
  }
  // The order here is the order of every expected list below: name, RUC, address, city.
  QStringList shown(ProfileController& p) {
    return {p.nombreEmpresa(), p.rucEmpresa(), p.direccionEmpresa(), p.ciudadEmpresa()};
  }

  std::shared_ptr<testsupport::RecordingNavigator> navigator;
  std::shared_ptr<testsupport::RecordingPrompter> prompter;
};

TEST_F(ProfileControllerTest, CompanyDataComesFromItsParametersRowOrTheSession) {
  struct Case {
    const char* name;
    std::optional<Json> session;
    bool withRow;
    QStringList expected;
  };
  // The session can supply only a name and a RUC, so address and city stay empty without a row. In
  // the second case "Legal S.A." wins over "Tienda"; in the last, the row for company "001" wins
  // over the session's "Legal S.A.".
  const Case cases[] = {
      {"no session", std::nullopt, false, {"", "", "", ""}},
      {"no row: the session's legal name",
       Json{{"ciadefault", "001"}, {"ciarazonsocial", "Legal S.A."}, {"cianomcomp", "Tienda"}, {"ciaruc", "099"}},
       false, {"Legal S.A.", "099", "", ""}},
      {"no row, no legal name: the trade name", Json{{"ciadefault", "001"}, {"cianomcomp", "Tienda"}}, false,
       {"Tienda", "", "", ""}},
      {"the row", Json{{"ciadefault", "001"}, {"ciarazonsocial", "Legal S.A."}}, true,
       {"Empresa Local", "1790", "Av. Local", "Quito"}},
  };
  for (const Case& c : cases) {
    // Session and table are both emptied on each pass, so no case sees what the one before it
    // stored.
    backend::AuthStorage::clearAll();
    if (c.session) backend::AuthStorage::setUserData(*c.session);
    database->rawExecute("DELETE FROM parametros");
    if (c.withRow) {
      database->upsert(database->parametros(),
                       db::Parametro{.empresa = "001", .nombre = "Empresa Local", .ruc = "1790",
                                     .direccion = "Av. Local", .ciudad = "Quito", .intervaloSync = 25,
                                     .imagenBlob = QByteArray(1, '\0'), .updatedSync = QDateTime::currentDateTime(),
                                     .updatedAt = QDateTime::currentDateTime()}
                           .toCompanion());
    }
    ProfileController profile;
    EXPECT_TRUE(profile.isLoading());
    runTask(profile.init(api, database));
    EXPECT_FALSE(profile.isLoading());
    EXPECT_EQ(shown(profile), c.expected) << c.name;
    // The current company follows the session, not the row: the two cases with a session but no
    // row still have one.
    EXPECT_EQ(profile.empresaActual().has_value(), c.session.has_value()) << c.name;
  }
}

TEST_F(ProfileControllerTest, LogoutAsksThenLeavesOnlyTheLauncher) {
  navigator->registerPage("homes", [] { return new QWidget; });
  backend::AuthStorage::setToken("tok");
  platform::ProviderContainer::root().setState(backend::isLoggedInProvider, true);
  auto client = std::make_shared<backend::ApiClient>();
  platform::ServiceLocator::instance().put<backend::ApiClient>(client);
  // Gives the client identity headers for logout to remove; cia_id is confirmed present after the
  // cancelled attempt, so its later absence means something.
  client->setUserAndCompany(backend::UserLogin{"Vendedor1"}, backend::CompanyCode{"001"});
  // An order in progress for a chosen customer.
  addCustomer("0911");
  addProduct("A", 10);
  auto& flow = orders::ProductsFlowController::registered();
  // The customer and product must be in the database before init, because at(0) below reads the
  // lists it loads.
  runTask(flow.init(api, nullptr, database));
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  auto& order = orders::OrderController::registered();
  order.setDb(database);
  runTask(order.addProductToOrder(flow.productos().at(0)));
  ProfileController profile;
  runTask(profile.init(api, database));

  // An answer is an index into the prompt's buttons: 0 is "Cancelar", 1 is "Cerrar sesión". After
  // 0, session, order and headers must all be untouched.
  prompter->answers = {0};  // "Cancelar"
  runTask(profile.logout(platform::ProviderContainer::root()));
  EXPECT_TRUE(backend::AuthStorage::getUserData().has_value());
  EXPECT_TRUE(navigator->history.isEmpty());
  EXPECT_EQ(order.lines().size(), 1u);
  EXPECT_TRUE(client->api().options().headers.contains("cia_id"));
  ASSERT_EQ(prompter->asked.size(), 1u);
  EXPECT_EQ(prompter->asked[0].title, "Cerrar sesión");
  EXPECT_EQ(prompter->asked[0].buttons, (QStringList{"Cancelar", "Cerrar sesión"}));
  EXPECT_FALSE(prompter->asked[0].dismissible);

  prompter->answers = {1};
  runTask(profile.logout(platform::ProviderContainer::root()));
  EXPECT_FALSE(backend::AuthStorage::getUserData().has_value());
  EXPECT_FALSE(backend::AuthStorage::getToken().has_value());
  EXPECT_FALSE(platform::ProviderContainer::root().read(backend::isLoggedInProvider));
  // The single entry also proves that the cancelled attempt navigated nowhere.
  EXPECT_EQ(navigator->history, QStringList{"replaceAll:homes"});
  EXPECT_FALSE(profile.empresaActual().has_value());
  EXPECT_EQ(shown(profile), (QStringList{"", "", "", ""}));
  // Nothing of the session is left behind: identity headers, products flow, order.
  for (backend::HttpClient* http : {&client->api(), &client->report()}) {
    EXPECT_FALSE(http->options().headers.contains("usr_id"));
    EXPECT_FALSE(http->options().headers.contains("cia_id"));
  }
  // Both references were taken before the logout, so the registered order and flow have to be
  // emptied in place, not destroyed.
  EXPECT_TRUE(order.lines().empty());
  EXPECT_FALSE(flow.clienteSeleccionado().has_value());
  EXPECT_TRUE(flow.clientes().empty());
}

TEST_F(ProfileControllerTest, ALogoutThatCannotReachTheLauncherSaysSo) {
  ProfileController profile;
  prompter->answers = {1};
  runTask(profile.logout(platform::ProviderContainer::root()));  // no launcher page registered
  // Stops the test here if nothing was shown, since back() on an empty list is undefined.
  ASSERT_FALSE(notices->shown.empty());
  EXPECT_EQ(notices->shown.back().title, "Error");
  EXPECT_EQ(notices->shown.back().message, "No se pudo cerrar sesión");
  EXPECT_EQ(notices->shown.back().background, QColor(Qt::red));
}

TEST_F(ProfileControllerTest, ALogoutTheDiskCannotTakeSaysSoAndKeepsTheSession) {
  VX_NEEDS_FULL_DISK();
  // With the launcher page registered, an empty history below can only come from the failed
  // logout, not from a missing page.
  navigator->registerPage("homes", [] { return new QWidget; });
  backend::AuthStorage::setToken("tok");
  backend::AuthStorage::setUserData(Json{{"usr_id", "ana"}, {"ciadefault", "001"}, {"cianomcomp", "Demo"}});
  ProfileController profile;
  runTask(profile.init(api, database));
  const QStringList before = shown(profile);
  prompter->answers = {1};
  {
    // The block limits the full disk to the logout, so the store starts again below without it.
    testsupport::FullDisk full(1);
    runTask(profile.logout(platform::ProviderContainer::root()));
  }
  ASSERT_EQ(notices->shown.size(), 1u);
  EXPECT_EQ(notices->shown[0].title, "Error");
  EXPECT_EQ(notices->shown[0].message, backend::SessionNotKept::logoutMessage());
  EXPECT_TRUE(navigator->history.isEmpty());
  EXPECT_EQ(shown(profile), before);
  // The token is read after the store has started again, so the check covers what a new start
  // finds.
  platform::KeyValueStore::start();
  EXPECT_EQ(backend::AuthStorage::getToken(), QStringLiteral("tok"));
}

}  // namespace
}  // namespace orderstest
