// A whole order taken through the screens, as a salesperson does it, against
// the fake back end: log in, choose a customer and products, complete the
// order, save it, then find it on the dashboard, look at it and send it.
#include "orders_fixture.h"
#include "order_area_data.h"
#include "screen_finder.h"

#include "support/accessibility_client.h"

#include "backend/api_client.h"
#include "backend/auth_storage.h"
#include "db/db_instance.h"
#include "orders/full_app_screen.h"
#include "orders/login_screen.h"
#include "orders/orden_detail_controller.h"
#include "orders/orden_detail_screen.h"
#include "orders/order_controller.h"
#include "orders/order_screen.h"
#include "orders/products_flow_controller.h"
#include "orders/products_flow_screen.h"
#include "platform/dialog_prompter.h"
#include "platform/service_locator.h"
#include "platform/stack_navigator.h"
#include "ui/icon_tab_bar.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace orderstest {
namespace {

using testsupport::waitUntil;

// Drives the order screens with simulated clicks and keys while the fake back end gives fixed
// answers, then checks the screens, the controllers and the database rows. SetUp registers the
// services, puts the navigator in a window and seeds the database, all before the first screen is
// built. takeWholeOrder then walks from login to sending, and each step waits for what the one
// before it caused. Both tests take this same walk and differ in the callback they hand it, which
// is called with a name after each step.
class OrderFlowTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    // Cleared before any screen exists, so a session stored earlier cannot reach the login of this
    // walk.
    backend::AuthStorage::clearAll();
    auto& locator = platform::ServiceLocator::instance();
    locator.put<backend::ApiClient>(std::make_shared<backend::ApiClient>());
    window = std::make_unique<QWidget>();
    // A window of this size gets the wide landscape layout, which the walk checks and whose notes
    // and delivery sections it uses.
    window->resize(1280, 720);
    navigator = std::make_shared<platform::StackNavigator>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator->widget());
    locator.put<platform::Navigator>(navigator);
    locator.put<platform::Prompter>(std::make_shared<platform::DialogPrompter>(window.get()));
    useConnectivity(true);
    // The company "001" in this answer is the one the stored order and its lines are later looked
    // up by.
    fake.answer("POST", "/Seguridadweb/getLogin",
                Reply::json(Json{{"success", true}, {"idToken", "tok"}, {"pKey", "pk"}, {"usr_id", "carla"},
                                 {"usr_nombre", "Carla"}, {"ciadefault", "001"}, {"cianomcomp", "Distribuidora"},
                                 {"archivo", 0}}));
    fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(Json{{"cia_nomcomp", "Distribuidora"}}));
    fake.answer("GET", "/Cxcp01/getRegistro", Reply::json(Json{{"par_online", "S"}}));
    answerParamsVendedor(Reply::json(Json{{"success", true}, {"ven_nombre", "Ana"}, {"age_bodega", "01"}}));
    // The back end lists no orders, so the one order the walk later expects in the database is the
    // one it saved itself.
    fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
    fake.answer("GET", ordersPath("/getResumen"), Reply::json(Json{{"success", false}}));
    // Once sent, the order carries this document number, 555, in place of its local number 1.
    fake.answer("POST", ordersPath("/saveRegistro"), Reply::json(Json{{"success", true}, {"documento", 555}}));
    app = runTask(platform::ProviderContainer::root().readAsync(db::appDatabaseProvider));
    // Seeded before the login, since the customers, products and prices the walk looks for come
    // from here.
    seedOrderArea(*app, false);
  }
  void TearDown() override {
    // The window goes before the base fixture is torn down, and takes the navigator's widget, its
    // child through the layout, with it.
    window.reset();
    OrdersTest::TearDown();
  }

  // A whole order as a salesperson takes it; `between` runs after each step
  // (a press, or what it led to once shown).
  void takeWholeOrder(const std::function<void(const char* step)>& between) {
    // A failed ASSERT returns from this function only: the walk stops there, but the test that
    // called it goes on with its own checks.
    navigator->replaceAll(new orders::LoginScreen(), QStringLiteral("login"));
    window->show();

    // Log in.
    QTest::keyClicks(visible<QLineEdit>("ordersLoginField"), "carla");
    QTest::keyClicks(visible<QLineEdit>("ordersPasswordField"), "secret1");
    ASSERT_TRUE(clickShown("ordersLoginButton"));
    between("login pressed");
    orders::ShoppingManagerFullApp* shell = nullptr;
    // The cast gives null while another page is current, so the wait ends when the login has led
    // to the shell, and the pointer is kept for the rest of the walk.
    ASSERT_TRUE(waitUntil(
        [&] { return (shell = qobject_cast<orders::ShoppingManagerFullApp*>(navigator->currentPage())) != nullptr; },
        20000));
    between("shell");

    // The products tab: a customer found by search.
    QTabBar* tabs = shell->bar()->tabBar();
    // Tab 1 holds the products and tab 0 the dashboard, which is clicked the same way after the
    // save.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    auto* products = shell->findChild<orders::ProductsFlowScreen*>();
    ASSERT_TRUE(waitUntil([&] { return shell->currentPage() == 1 && !products->isInitializing(); }, 20000));
    auto& flow = products->controller();
    QLineEdit* customer = visible<QLineEdit>("ordersCustomerSearch");
    QTest::mouseClick(customer, Qt::LeftButton);
    QTest::keyClicks(customer, "sol");
    // Waits for the row as well as the controller's result, because the click that follows needs a
    // row on the screen.
    ASSERT_TRUE(waitUntil([&] { return flow.clientesFiltrados().size() == 1 && findVisible<QWidget>("ordersCustomerResult0"); }));
    ASSERT_TRUE(clickShown("ordersCustomerResult0"));
    // The products must be loaded too, as the next step searches among them.
    ASSERT_TRUE(waitUntil([&] {
      return flow.clienteSeleccionado() && !flow.isLoadingProductos() && findVisible<QWidget>("ordersSelectedCustomer");
    }));
    EXPECT_EQ(flow.clienteSeleccionado()->idt, "0911");
    between("customer chosen");

    // A product found by search, one by its code in the barcode field.
    QTest::keyClicks(visible<QLineEdit>("ordersProductSearch"), "arroz");
    // One match, and the right one, shows that the search has been applied; before that, row 0
    // could be another product.
    ASSERT_TRUE(waitUntil([&] {
      return flow.productosFiltrados().size() == 1 && flow.productosFiltrados()[0].producto == "A001" &&
             findVisible<QToolButton>("ordersAddProduct0");
    }));
    ASSERT_TRUE(clickShown("ordersAddProduct0"));
    between("product added");
    // The registered controller is the one the screens work on, so what they do to the order can
    // be read here.
    auto& order = orders::OrderController::registered();
    ASSERT_TRUE(waitUntil([&] { return order.lines().size() == 1; }));
    QLineEdit* barcode = visible<QLineEdit>("ordersBarcodeField");
    QTest::keyClicks(barcode, "B002");
    QTest::keyClick(barcode, Qt::Key_Return);
    // The code is added as a second line behind A001, and the field is emptied for the next code.
    ASSERT_TRUE(waitUntil([&] { return order.lines().size() == 2; }));
    EXPECT_EQ(order.lines()[1]->product().producto, "B002");
    EXPECT_TRUE(barcode->text().isEmpty());
    between("product by its code");

    // The order screen: customer data and delivery points arrive.
    ASSERT_TRUE(clickShown("ordersGoToOrder"));
    between("to the order pressed");
    orders::OrderScreen* screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (screen = qobject_cast<orders::OrderScreen*>(navigator->currentPage())) != nullptr; }));
    EXPECT_EQ(screen->layoutKind(), orders::OrderLayout::wideLandscape);
    // The customer's tax rate and addresses arrive after the screen opens; the second delivery
    // point has to be there before it can be clicked below.
    ASSERT_TRUE(waitUntil([&] {
      return order.porcentajeImpuestoCliente() == 15 && order.direccionesAlternativas().size() == 2 &&
             findVisible<QWidget>("ordersDeliveryPoint1");
    }));

    // A quantity typed across the quantity range takes the range price at once.
    const auto line = order.lines()[0];
    ASSERT_TRUE(clickShown("ordersLineQuantity0"));
    QLineEdit* quantity = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (quantity = findVisible<QLineEdit>("ordersQuantityField")) != nullptr; }));
    EXPECT_EQ(quantity->text(), "1");
    between("quantity dialog");
    // Selected so that the typed 12 replaces the 1; otherwise its digits would be added to it.
    quantity->selectAll();
    QTest::keyClicks(quantity, "12");
    QTest::keyClick(quantity, Qt::Key_Return);
    // Compared exactly: the price has to be the very number 2.2, not a calculated one that is a
    // rounding error away.
    ASSERT_TRUE(waitUntil([&] { return line->cantidad == 12 && line->precio == 2.2; }));
    EXPECT_EQ(line->porcentajeDescuento, 5);
    between("quantity set");

    // A note and a delivery point in the wide window's sections.
    QPlainTextEdit* notes = findVisible<QPlainTextEdit>("ordersNotesSection");
    ASSERT_NE(notes, nullptr);
    notes->setFocus();
    QTest::keyClicks(notes, "Entregar temprano");
    // Checked without a wait: the controller has the note as soon as the keys are typed.
    EXPECT_EQ(order.notas(), "Entregar temprano");
    ASSERT_TRUE(clickShown("ordersDeliveryPoint1"));
    ASSERT_TRUE(order.direccionSeleccionada().has_value());
    EXPECT_EQ(order.direccionSeleccionada()->etiqueta, "Dirección 2 (Sucursal Norte)");
    ASSERT_TRUE(waitUntil([&] { return findVisible<QWidget>("ordersChosenPoint") != nullptr; }));
    between("delivery point chosen");

    // Save: back to the products tab, without customer.
    const double total = order.total();
    ASSERT_TRUE(clickShown("ordersSaveButton"));
    between("save pressed");
    // The very same shell has to come back, not a new one, so its tabs and products controller are
    // still good to use.
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == shell; }, 20000));
    EXPECT_TRUE(order.lines().empty());
    EXPECT_FALSE(flow.clienteSeleccionado().has_value());
    auto& o = app->ordenes();
    const auto stored = app->select(o).where(o.empresaId.eq("001")).get();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].noorden, "1");
    EXPECT_EQ(stored[0].cliente, "0911");
    EXPECT_EQ(stored[0].notas, QString("Entregar temprano"));
    // The order stores the place and its address, not the label "Dirección 2 (Sucursal Norte)"
    // shown on the screen.
    EXPECT_EQ(stored[0].puntoentrega, "Sucursal Norte - Av. Francisco de Orellana");
    auto& l = app->ordenes1();
    // Sorted by line number, so that index 0 is A001, the product added first.
    const auto lines = app->select(l).where(l.empresaId.eq("001") && l.id.eq(stored[0].id)).orderBy({l.linea.asc()}).get();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].producto, "A001");
    EXPECT_EQ(lines[0].cantidad, 12);
    EXPECT_EQ(lines[0].precio, 2.2);
    EXPECT_EQ(lines[0].descuento, 5);
    EXPECT_TRUE(notices->any(QStringLiteral("Total: $") + QString::number(total, 'f', 2)));
    between("saved");

    // The dashboard lists it; "Ver" shows it.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ASSERT_TRUE(waitUntil([&] { return shell->currentPage() == 0 && findVisible<QPushButton>("ordersVerButton"); }));
    ASSERT_TRUE(clickShown("ordersVerButton"));
    between("Ver pressed");
    orders::OrdenDetailScreen* detail = nullptr;
    // The page is tested for null before its controller is asked, and the checks below need the
    // order loaded.
    ASSERT_TRUE(waitUntil([&] {
      detail = qobject_cast<orders::OrdenDetailScreen*>(navigator->currentPage());
      return detail && !detail->controller().isLoading();
    }));
    // The stored number "1" is shown filled up with zeros to six digits.
    EXPECT_EQ(detail->controller().numeroOrden(), "000001");
    EXPECT_EQ(detail->controller().lineas().size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return findVisible<QWidget>("ordersDetailLine1") != nullptr; }));
    between("order detail");
    ASSERT_TRUE(clickShown("ordersBack"));
    between("back pressed");
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == shell; }));

    // "Enviar": the back end gets it once, the order is sent.
    ASSERT_TRUE(waitUntil([&] { return findVisible<QPushButton>("ordersEnviarButton") != nullptr; }));
    ASSERT_TRUE(clickShown("ordersEnviarButton"));
    between("Enviar pressed");
    // Each try reads the row again from the database, until its state has become "X".
    ASSERT_TRUE(waitUntil([&] { return app->select(o).where(o.empresaId.eq("001")).get().at(0).estado == "X"; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return findVisible<QPushButton>("ordersEnviarButton") == nullptr; }));
    // The count takes in the earlier save as well: saving sent nothing, and "Enviar" sent the
    // order once.
    EXPECT_EQ(fake.requestsTo(ordersPath("/saveRegistro")).size(), 1u);
    EXPECT_EQ(app->select(o).where(o.empresaId.eq("001")).get().at(0).noorden, "555");
    between("sent");
  }

  std::unique_ptr<QWidget> window;
  std::shared_ptr<platform::StackNavigator> navigator;
  std::shared_ptr<db::AppDatabase> app;
};

TEST_F(OrderFlowTest, AWholeOrderTakenSavedListedShownAndSentOnce) {
  takeWholeOrder([](const char*) {});
}

// The same order read by a screen reader: after each step it walks the whole
// accessibility tree, and it reads every update Qt sends as they come. Under
// the sanitizers a read of a deleted widget ends the test.
TEST_F(OrderFlowTest, AReaderWalksTheWholeTreeAtEveryStepOfAnOrder) {
  // Made before the walk, so that it also hears the updates of the login.
  testsupport::AccessibilityClient reader;
  QStringList names;
  // The names of all steps are gathered, because the two buttons looked for below belong to
  // different screens.
  takeWholeOrder([&](const char* step) { names << reader.look(step).names; });
  for (const char* name : {"Guardar Orden", "Enviar"}) EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name;
  // With no updates at all, the reading of them would have tested nothing.
  EXPECT_GT(reader.updates(), 0);
}

}  // namespace
}  // namespace orderstest
