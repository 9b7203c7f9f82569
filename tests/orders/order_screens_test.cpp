// The order area's pages driven as a user would: the login form and the
// dashboard's "Enviar" with its progress dialog.
#include "orders_fixture.h"

#include "backend/api_client.h"
#include "backend/auth_storage.h"
#include "db/db_instance.h"
#include "orders/dashboard_screen.h"
#include "orders/full_app_screen.h"
#include "orders/login_controller.h"
#include "orders/login_screen.h"
#include "platform/service_locator.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace orderstest {
namespace {

using testsupport::waitUntil;

template <class T>
T* child(QWidget& parent, const char* name) {
  T* found = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

class OrderScreensTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    navigator = useRecordingNavigator();
  }
  std::shared_ptr<db::AppDatabase> appDb() {
    return runTask(platform::ProviderContainer::root().readAsync(db::appDatabaseProvider));
  }

  std::shared_ptr<testsupport::RecordingNavigator> navigator;
};

TEST_F(OrderScreensTest, LoginFormShowsTheFieldMessagesAndSendsNothing) {
  orders::LoginScreen screen;
  screen.show();
  QTest::mouseClick(child<QWidget>(screen, "ordersLoginButton"), Qt::LeftButton);
  QLabel* loginError = child<QLabel>(screen, "ordersLoginError");
  QLabel* passwordError = child<QLabel>(screen, "ordersPasswordError");
  ASSERT_TRUE(waitUntil([&] { return !loginError->isHidden(); }));
  EXPECT_EQ(loginError->text(), "Por favor ingresa tu correo electrónico o ID");
  EXPECT_EQ(passwordError->text(), "Por favor ingresa tu contraseña");
  EXPECT_TRUE(fake.requestsTo("/Seguridadweb/getLogin").empty());

  // A password too short to be one is refused by its own message.
  QTest::keyClicks(child<QLineEdit>(screen, "ordersLoginField"), "carla");
  QTest::keyClicks(child<QLineEdit>(screen, "ordersPasswordField"), "abc");
  QTest::mouseClick(child<QWidget>(screen, "ordersLoginButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return loginError->isHidden() && !screen.controller().isLoading(); }));
  EXPECT_EQ(passwordError->text(), "La contraseña debe tener entre 6 y 100 caracteres");
  EXPECT_TRUE(fake.requestsTo("/Seguridadweb/getLogin").empty());
}

TEST_F(OrderScreensTest, LoginFormEyeRememberAndASuccessfulLoginOpenTheShell) {
  backend::AuthStorage::clearAll();
  fake.answer("POST", "/Seguridadweb/getLogin",
              Reply::json(Json{{"success", true}, {"idToken", "tok"}, {"pKey", "pk"}, {"usr_id", "carla"},
                               {"usr_nombre", "Carla"}, {"ciadefault", "001"}, {"archivo", 4}}));
  fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(Json{{"cia_nomcomp", "Tienda"}}));
  fake.answer("GET", "/Cxcp01/getRegistro", Reply::json(Json{{"par_online", "S"}}));
  answerParamsVendedor(Reply::json(Json{{"success", true}, {"ven_nombre", "Ana"}, {"ven_supervisor", "SUP"}}));
  fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));

  auto* screen = new orders::LoginScreen();
  navigator->replace(screen, "login");
  screen->show();
  QLineEdit* password = child<QLineEdit>(*screen, "ordersPasswordField");
  QTest::keyClicks(child<QLineEdit>(*screen, "ordersLoginField"), "carla");
  QTest::keyClicks(password, "secret1");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(password->displayText(), QStringLiteral("•••••••"));
  QTest::mouseClick(child<QToolButton>(*screen, "ordersShowPassword"), Qt::LeftButton);
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  child<QCheckBox>(*screen, "ordersRememberMe")->click();
  EXPECT_TRUE(screen->controller().rememberMe);

  QTest::mouseClick(child<QWidget>(*screen, "ordersLoginButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return navigator->history.contains("replace:/shopping-manager-full-app"); }, 20000));
  EXPECT_NE(qobject_cast<orders::ShoppingManagerFullApp*>(navigator->currentPage()), nullptr);
  const auto sent = fake.requestsTo("/Seguridadweb/getLogin");
  ASSERT_EQ(sent.size(), 1u);
}

TEST_F(OrderScreensTest, EnviarShowsTheProgressDialogAndLeavesTheOrderSent) {
  useConnectivity(true);
  fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
  fake.answer("POST", ordersPath("/saveRegistro"), Reply::json(Json{{"success", true}, {"documento", 123}}));
  auto dbHandle = appDb();
  dbHandle->upsert(dbHandle->clientes(), db::Cliente{.empresaId = "001", .idt = "0911", .nombreRazonsocial = "Ana", .updatedAt = QDateTime::currentDateTime()}
                                             .toCompanion());
  const QDateTime now = QDateTime::currentDateTime();
  dbHandle->upsert(dbHandle->ordenes(),
                   db::Ordene{.empresaId = "001", .id = 7, .noorden = "7", .fecha = now, .cliente = "0911",
                              .vendedor = "V01", .puntoentrega = "", .ruta = "R", .estado = "P", .updatedAt = now}
                       .toCompanion());
  dbHandle->upsert(dbHandle->ordenes1(),
                   db::Ordenes1Data{.empresaId = "001", .id = 7, .linea = 1, .producto = "P1", .cantidad = 1,
                                    .precio = 10, .subtotal = 10, .updatedAt = now}
                       .toCompanion());

  orders::DashboardScreen screen;
  screen.show();
  QPushButton* enviar = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (enviar = screen.findChild<QPushButton*>("ordersEnviarButton")) != nullptr; }));
  EXPECT_EQ(enviar->accessibleName(), "Enviar");

  QString shownWhileSending;
  QObject::connect(screen.controller(), &orders::DashboardController::changed, &screen, [&] {
    for (QDialog* dialog : screen.window()->findChildren<QDialog*>("ordersSendingDialog")) {
      if (!dialog->isVisible()) continue;
      if (auto* text = dialog->findChild<QLabel*>("ordersSendingDialogText")) shownWhileSending = text->text();
    }
  });
  enviar->click();
  auto& t = dbHandle->ordenes();
  ASSERT_TRUE(waitUntil(
      [&] { return dbHandle->select(t).where(t.empresaId.eq("001") && t.id.eq(7)).get().at(0).estado == "X"; }, 20000));
  EXPECT_EQ(shownWhileSending, "Enviando orden 000007...");
  ASSERT_TRUE(waitUntil([&] { return screen.findChild<QPushButton*>("ordersEnviarButton") == nullptr; }));
  for (QDialog* dialog : screen.window()->findChildren<QDialog*>("ordersSendingDialog")) EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
}  // namespace orderstest
