// The order area's pages driven as a user would: the login form, the
// dashboard's "Enviar" and the order screen's save with their progress
// dialogs.
#include "order_area_data.h"
#include "orders_fixture.h"
#include "screen_finder.h"

#include "backend/api_client.h"
#include "backend/auth_storage.h"
#include "backend/sync/money_text.h"
#include "db/db_instance.h"
#include "orders/dashboard_controller.h"
#include "orders/customer_search_selection.h"
#include "orders/dashboard_screen.h"
#include "orders/full_app_screen.h"
#include "orders/login_controller.h"
#include "orders/login_screen.h"
#include "orders/order_controller.h"
#include "orders/order_screen.h"
#include "orders/order_screen_controller.h"
#include "orders/products_flow_controller.h"
#include "orders/screen_parts.h"
#include "platform/frame_hints.h"
#include "platform/service_locator.h"
#include "shell/quit_guard.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>

namespace orderstest {
namespace {

using testsupport::waitUntil;

// Looks through the whole tree below `parent`, by object name and type. A miss is recorded as a
// non-fatal failure that names the child, and null is returned: gtest's ASSERT macros work only in
// functions returning void.
template <class T>
T* child(QWidget& parent, const char* name) {
  T* found = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Puts `text` in `field` as a screen reader or a dictation tool does: through
// the field's accessibility interface, which sets the text without typing it.
void putThroughTheReader(QLineEdit* field, const QString& text) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(field);
  // ASSERT returns from this helper alone, so a failure here is recorded while the calling test
  // goes on.
  ASSERT_TRUE(face && face->editableTextInterface() && face->textInterface());
  // The range from 0 to the character count replaces the old text whole. QLineEdit reports this
  // with textChanged but not with textEdited, so a screen listening only for typed edits would
  // miss it.
  face->editableTextInterface()->replaceText(0, face->textInterface()->characterCount(), text);
  ASSERT_EQ(field->text(), text);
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

  // The order screen of `size` over a products page, for the customer "0911"
  // with two products, once the customer's data and delivery points are in.
  orders::OrderScreen* openOrderScreen(const QSize& size) {
    // The steps build on each other: the customer is chosen before the flow's products are read,
    // and the order has its lines before the screen is made. The checks are EXPECT because the
    // function returns a pointer.
    auto& flow = orders::ProductsFlowController::registered();
    auto& order = orders::OrderController::registered();
    chooseCustomer(flow, "0911");
    order.setApiService(api);
    // Just these two codes are added from whatever the flow offers, so the count of 2 below also
    // fails when the seeded data lacks one of them.
    for (const auto& product : flow.productos()) {
      if (product.producto == "A001" || product.producto == "E005") runTask(order.addProductToOrder(product));
    }
    EXPECT_EQ(order.lines().size(), 2u);
    // An empty page goes under the order screen, so that leaving the order has a "products" route
    // to come back to.
    pushed.push_back(navigator->push(new QWidget, "products"));
    auto* screen = new orders::OrderScreen();
    pushed.push_back(navigator->push(screen, "order"));
    screen->resize(size);
    screen->show();
    // The delivery points and the price type's description arrive after the screen is shown. A
    // test that measured or saved before both are in would work on a half-filled screen.
    EXPECT_TRUE(waitUntil([&] {
      return order.direccionesAlternativas().size() == 2 && screen->screenController().tipoPrecioDescripcion();
    }));
    return screen;
  }

  std::shared_ptr<testsupport::RecordingNavigator> navigator;
  // What the pushes return is kept here, so it lives as long as the test and not just until
  // openOrderScreen() returns.
  std::vector<QCoro::Task<QVariant>> pushed;
};

TEST_F(OrderScreensTest, LoginFormShowsTheFieldMessagesAndSendsNothing) {
  orders::LoginScreen screen;
  screen.show();
  QTest::mouseClick(child<QWidget>(screen, "ordersLoginButton"), Qt::LeftButton);
  QLabel* loginError = child<QLabel>(screen, "ordersLoginError");
  QLabel* passwordError = child<QLabel>(screen, "ordersPasswordError");
  // isHidden() tells whether the label itself was hidden, whatever the state of its parents, so
  // the wait ends on the form's own decision to show the message.
  ASSERT_TRUE(waitUntil([&] { return !loginError->isHidden(); }));
  EXPECT_EQ(loginError->text(), "Por favor ingresa tu correo electrónico o ID");
  EXPECT_EQ(passwordError->text(), "Por favor ingresa tu contraseña");
  EXPECT_TRUE(fake.requestsTo("/Seguridadweb/getLogin").empty());

  // A password too short to be one is refused by its own message.
  QTest::keyClicks(child<QLineEdit>(screen, "ordersLoginField"), "carla");
  // Three characters are below the minimum of six, while the login field is now filled, so only
  // the password's message may remain.
  QTest::keyClicks(child<QLineEdit>(screen, "ordersPasswordField"), "abc");
  QTest::mouseClick(child<QWidget>(screen, "ordersLoginButton"), Qt::LeftButton);
  // The login message is still up from the first click, so its going proves that the second check
  // has run. Waiting for isLoading() alone could end before the click had any effect.
  ASSERT_TRUE(waitUntil([&] { return loginError->isHidden() && !screen.controller().isLoading(); }));
  EXPECT_EQ(passwordError->text(), "La contraseña debe tener entre 6 y 100 caracteres");
  EXPECT_TRUE(fake.requestsTo("/Seguridadweb/getLogin").empty());
}

TEST_F(OrderScreensTest, LoginFormEyeRememberAndASuccessfulLoginOpenTheShell) {
  // Login data kept from before is dropped first, so the form and the login start from nothing.
  backend::AuthStorage::clearAll();
  // The answers are set before the screen exists: those for the login itself, and those for what
  // is read once the login is accepted and the shell opens.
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
  // "secret1" has seven characters, hence seven bullets: displayText() gives what is drawn, where
  // text() would give the password itself.
  EXPECT_EQ(password->displayText(), QStringLiteral("•••••••"));
  QTest::mouseClick(child<QToolButton>(*screen, "ordersShowPassword"), Qt::LeftButton);
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  // click() toggles the box directly. A simulated mouse press lands in the widget's centre, which
  // may lie outside the part of a check box that reacts.
  child<QCheckBox>(*screen, "ordersRememberMe")->click();
  EXPECT_TRUE(screen->controller().rememberMe);

  QTest::mouseClick(child<QWidget>(*screen, "ordersLoginButton"), Qt::LeftButton);
  // The login goes through several requests before the page is replaced, hence the long limit.
  // Neither `screen` nor `password` is used after this wait, as the login page has been replaced
  // by then.
  ASSERT_TRUE(waitUntil([&] { return navigator->history.contains("replace:/shopping-manager-full-app"); }, 20000));
  EXPECT_NE(qobject_cast<orders::ShoppingManagerFullApp*>(navigator->currentPage()), nullptr);
  const auto sent = fake.requestsTo("/Seguridadweb/getLogin");
  ASSERT_EQ(sent.size(), 1u);
}

// What a field of the order area shows is what the area uses, however the
// text came in; the screens' own changes of a search text are no searches.
TEST_F(OrderScreensTest, TextPutInThroughTheAccessibilityInterfaceIsWhatTheAreaUses) {
  {
    // Each part of this test has its own scope, so its screen is destroyed before the next one is
    // made.
    orders::LoginScreen screen;
    screen.show();
    putThroughTheReader(child<QLineEdit>(screen, "ordersLoginField"), "carla");
    putThroughTheReader(child<QLineEdit>(screen, "ordersPasswordField"), "secret1");
    EXPECT_EQ(screen.controller().loginText, "carla");
    EXPECT_EQ(screen.controller().passwordText, "secret1");
  }
  {
    fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
    orders::DashboardScreen screen;
    screen.show();
    QLineEdit* search = child<QLineEdit>(screen, "ordersSearchField");
    // controller() may still be null just after show(). The first load has to end before the
    // search, or its request could be mistaken for one of the search's.
    ASSERT_TRUE(waitUntil([&] { return screen.controller() && !screen.controller()->isLoading(); }));
    putThroughTheReader(search, "0955");
    EXPECT_EQ(screen.controller()->searchText(), "0955");
    ASSERT_TRUE(waitUntil([&] { return !screen.controller()->isLoading(); }));
    // Counted only once the search for "0955" has been answered, so the difference below belongs
    // to the clearing alone.
    const size_t fetched = fake.requestsTo(ordersPath("/getListOrdenes")).size();
    QToolButton* clear = child<QToolButton>(screen, "ordersClearSearch");
    ASSERT_TRUE(waitUntil([&] { return clear->isVisible(); }));
    clear->click();
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(screen.controller()->searchText(), "");
    ASSERT_TRUE(waitUntil([&] { return !screen.controller()->isLoading(); }));
    // A second fetch waiting in the event queue gets its chance to start before the requests are
    // counted. Emptying the field also changes its text, and that change must not fetch again
    // beside the button's own fetch.
    QApplication::processEvents();
    EXPECT_EQ(fake.requestsTo(ordersPath("/getListOrdenes")).size(), fetched + 1) << "one fetch for one clearing";
  }
  {
    orders::CustomerSearchSelection box;
    box.resize(480, 600);
    box.show();
    const orders::ClienteInfo ana{.idt = "0911", .nombreRazonsocial = "Ana S.A."};
    box.setInputs({orders::CustomerMatches({ana}), false, std::nullopt});
    QStringList searched;
    // Each emission is appended, so the comparisons below catch a repeated signal as well as a
    // wrong text.
    QObject::connect(&box, &orders::CustomerSearchSelection::searched, [&](const QString& text) { searched << text; });
    putThroughTheReader(box.searchField(), "09");
    EXPECT_EQ(searched, QStringList{"09"});
    EXPECT_TRUE(box.resultsShown());
    QWidget* entry = nullptr;
    // The entry is looked up anew at each poll, as it may not be built yet, and a press needs it
    // visible.
    ASSERT_TRUE(waitUntil([&] { return (entry = box.findChild<QWidget*>("ordersCustomerResult0")) && entry->isVisible(); }));
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_EQ(searched, (QStringList{"09", ""}));  // the choice empties the search once
    EXPECT_EQ(box.searchField()->text(), "");
  }
}

// The program's database with the pending order 7 of "0911", for "Enviar".
std::shared_ptr<db::AppDatabase> withAnOrderToSend(std::shared_ptr<db::AppDatabase> dbHandle) {
  // The three rows hang together by their keys: the customer by "0911", and the order and its line
  // by company "001" and id 7. The handle passed in is returned so that a test can fill and keep
  // it in one statement.
  dbHandle->upsert(dbHandle->clientes(), db::Cliente{.empresaId = "001", .idt = "0911", .nombreRazonsocial = "Ana", .updatedAt = QDateTime::currentDateTime()}
                                             .toCompanion());
  const QDateTime now = QDateTime::currentDateTime();
  // The order starts in state "P"; the tests take a change to "X" as the sign that it was sent and
  // stored.
  dbHandle->upsert(dbHandle->ordenes(),
                   db::Ordene{.empresaId = "001", .id = 7, .noorden = "7", .fecha = now, .cliente = "0911",
                              .vendedor = "V01", .puntoentrega = "", .ruta = "R", .estado = "P", .updatedAt = now}
                       .toCompanion());
  dbHandle->upsert(dbHandle->ordenes1(),
                   db::Ordenes1Data{.empresaId = "001", .id = 7, .linea = 1, .producto = "P1", .cantidad = 1,
                                    .precio = 10, .subtotal = 10, .updatedAt = now}
                       .toCompanion());
  return dbHandle;
}

TEST_F(OrderScreensTest, EnviarShowsTheProgressDialogAndLeavesTheOrderSent) {
  useConnectivity(true);
  fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
  fake.answer("POST", ordersPath("/saveRegistro"), Reply::json(Json{{"success", true}, {"documento", 123}}));
  // The rows are stored before the screen is made. The back end's list is empty, so the order with
  // its "Enviar" can come only from this database.
  auto dbHandle = withAnOrderToSend(appDb());

  orders::DashboardScreen screen;
  screen.show();
  QPushButton* enviar = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (enviar = screen.findChild<QPushButton*>("ordersEnviarButton")) != nullptr; }));
  EXPECT_EQ(enviar->accessibleName(), "Enviar");

  QString shownWhileSending;
  // The dialog may open and close between two polls of waitUntil, so its text is taken whenever
  // the controller reports a change. The last text seen while visible is kept.
  QObject::connect(screen.controller(), &orders::DashboardController::changed, &screen, [&] {
    for (QDialog* dialog : screen.window()->findChildren<QDialog*>("ordersSendingDialog")) {
      if (!dialog->isVisible()) continue;
      if (auto* text = dialog->findChild<QLabel*>("ordersSendingDialogText")) shownWhileSending = text->text();
    }
  });
  enviar->click();
  auto& t = dbHandle->ordenes();
  // The stored state is polled, not the dialog, because the order counts as sent only when its row
  // has gone from "P" to "X".
  ASSERT_TRUE(waitUntil(
      [&] { return dbHandle->select(t).where(t.empresaId.eq("001") && t.id.eq(7)).get().at(0).estado == "X"; }, 20000));
  // The order's number is padded to six digits: 7 is shown as 000007.
  EXPECT_EQ(shownWhileSending, "Enviando orden 000007...");
  ASSERT_TRUE(waitUntil([&] { return screen.findChild<QPushButton*>("ordersEnviarButton") == nullptr; }));
  // A dialog object may still exist after the send; what matters is that none is visible.
  for (QDialog* dialog : screen.window()->findChildren<QDialog*>("ordersSendingDialog")) EXPECT_FALSE(dialog->isVisible());
}

// A close of the window asked for while "Enviar" waits for the back end
// reaches the window, is kept, and is carried out once the answer has come
// and is stored. While another post is on its way (a cycle's), the end of
// the send leaves the window's content blocked under the quit's cover.
TEST_F(OrderScreensTest, ACloseAskedWhileEnviarWaitsIsCarriedOutOnceTheAnswerIsStored) {
  useConnectivity(true);
  fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
  // The reply is held back until release(), so the test decides how long the send stays under way.
  backendtest::HeldAnswer answer(Reply::json(Json{{"success", true}, {"documento", 123}}));
  fake.on("POST", ordersPath("/saveRegistro"), answer.handler());
  auto dbHandle = withAnOrderToSend(appDb());
  auto& t = dbHandle->ordenes();
  // Each call reads the row again, so it gives the state stored at that moment.
  const auto estado = [&] { return dbHandle->select(t).where(t.empresaId.eq("001") && t.id.eq(7)).get().at(0).estado; };

  QMainWindow window;
  window.resize(900, 700);
  auto* screen = new orders::DashboardScreen();
  window.setCentralWidget(screen);
  // The guard has to be in place before the close is asked for, since it is what keeps the request
  // while a post is under way.
  new shell::QuitGuard(&window, &window);
  std::optional<QString> atClose;
  // Returning false lets the window handle its events as usual; the filter only looks on.
  struct HideWatch : QObject {
    std::function<void()> atHide;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Hide) atHide();
      return false;
    }
  } watch;
  // The state is read at the very moment the window hides. Read after the wait, it would be "X"
  // even if the window had closed before the answer was stored.
  watch.atHide = [&] { atClose = estado(); };
  window.installEventFilter(&watch);
  window.show();
  QPushButton* enviar = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (enviar = screen->findChild<QPushButton*>("ordersEnviarButton")) != nullptr; }));
  enviar->click();
  // Once the request is logged and its answer held, the send is certain to be waiting when the
  // close is asked for.
  ASSERT_TRUE(waitUntil([&] { return fake.requestsTo(ordersPath("/saveRegistro")).size() == 1; }));
  QDialog* dialog = window.findChild<QDialog*>("ordersSendingDialog");
  ASSERT_TRUE(dialog && dialog->isVisible());

  // Qt drops the window system's closes of a window that a modal window
  // blocks: the dialog blocks none.
  EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
  EXPECT_FALSE(screen->isEnabled()) << "the window's content is not blocked while the order is sent";
  // This second hold plays the other post. The optional lets the test drop it at a chosen moment,
  // after the order's own send has ended.
  std::optional<platform::ProgramQuit::Hold> cyclesPost(platform::ProgramQuit::hold());
  // close() returns false when the window's close event is ignored.
  EXPECT_FALSE(window.close()) << "the window closed while the order's post was on its way";
  EXPECT_TRUE(window.isVisible());
  answer.release();
  // The dialog may be deleted as soon as the send ends. The QPointer turns null then, so the wait
  // can tell a deleted dialog from a hidden one without touching freed memory.
  const QPointer<QDialog> sending(dialog);
  ASSERT_TRUE(waitUntil([&] { return (!sending || !sending->isVisible()) && estado() == QStringLiteral("X"); }));
  // Pending events run first, so a close carried out too early would show in the next check.
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(screen->isEnabled()) << "the content under the quit's cover came back when the send ended";
  // With the last hold gone, the close kept from before goes through without being asked for
  // again.
  cyclesPost.reset();
  ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
  EXPECT_EQ(atClose, QStringLiteral("X"));
  // `watch` and `atClose` are declared after the window and so are destroyed before it. With the
  // filter off, hiding the window during its teardown cannot call back into them.
  window.removeEventFilter(&watch);
}

TEST_F(OrderScreensTest, TheSaveIsInViewWithoutScrollingAtEveryWindowSize) {
  seedOrderArea(*database, false);
  struct Case {
    QSize size;
    orders::OrderLayout layout;
  };
  // The sizes sit on the layout's edges: 601x600 is still landscape, while the square 601x601
  // already counts as portrait. The widths of 480 and 360 give the narrow layout.
  const Case cases[] = {
      {{1280, 720}, orders::OrderLayout::wideLandscape},  // the program's own window
      {{1024, 600}, orders::OrderLayout::wideLandscape},
      {{1920, 1080}, orders::OrderLayout::wideLandscape},
      {{601, 600}, orders::OrderLayout::wideLandscape},
      {{800, 1280}, orders::OrderLayout::widePortrait},
      {{601, 601}, orders::OrderLayout::widePortrait},
      {{480, 800}, orders::OrderLayout::narrow},
      {{360, 640}, orders::OrderLayout::narrow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
    orders::OrderScreen* screen = openOrderScreen(c.size);
    EXPECT_EQ(screen->layoutKind(), c.layout);
    QWidget* save = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (save = findVisible<QWidget>("ordersSaveButton")) != nullptr; }));
    QApplication::processEvents();  // laid out at its size
    EXPECT_TRUE(save->isEnabled());
    // On a failure the button's top and height within the screen are printed, which shows how far
    // it reaches beyond the view.
    EXPECT_TRUE(wholeInView(save, screen)) << save->mapTo(screen, QPoint(0, 0)).y() << " + " << save->height();
    // Two pops, for the order screen and the "products" page that openOrderScreen() put under it.
    navigator->pop();
    navigator->pop();
    // The registered order controller outlives the screen. Lines left in it would be carried into
    // the next size, where openOrderScreen() expects exactly two.
    orders::OrderController::registered().clearOrder();
  }
}

TEST_F(OrderScreensTest, ASavedOrderIsStoredOnceAndTheScreenStaysClosedUntilItLeaves) {
  seedOrderArea(*database, false);
  addUser("Vendedor1", "V01");
  answerParamsVendedor(Reply::json(Json{{"success", true}}));
  fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
  auto dashboard = std::make_shared<orders::DashboardController>(database);
  // Registered under its tag before an order screen opens, so that the save reloads this very
  // controller and the test can watch its isLoading().
  platform::ServiceLocator::instance().put<orders::DashboardController>(dashboard,
                                                                        {.tag = orders::DashboardController::kTag});
  // This first load gets the immediate empty list set above. The held answer is put in only inside
  // the loop, as it would keep this call waiting.
  runTask(dashboard->init(api));
  auto& order = orders::OrderController::registered();
  auto& flow = orders::ProductsFlowController::registered();

  // The block button of the wide window's left panel, the round one of the narrow bar.
  for (const QSize size : {QSize(1280, 720), QSize(480, 800)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    // The dashboard's list comes only when the test lets it: a back end as slow as it likes.
    auto release = std::make_shared<std::promise<void>>();
    // A shared future can be copied into the handler and waited on by more than one request. The
    // limit of 20 seconds lets the fake back end finish even when a failed check leaves the test
    // before the release.
    std::shared_future<void> released = release->get_future().share();
    fake.on("POST", ordersPath("/getListOrdenes"), [released](const fakebackend::LoggedRequest&) {
      released.wait_for(std::chrono::seconds(20));
      return Reply::json(Json::array());
    });
    // The database, the notices and the request log carry over from the first window size to the
    // second, so the checks below compare with counts taken here.
    const std::size_t stored = orders().size();
    const auto noticesBefore = static_cast<std::ptrdiff_t>(notices->shown.size());
    const std::size_t checks = fake.requestsTo(ordersPath("/getParamsVendedor")).size();
    orders::OrderScreen* screen = openOrderScreen(size);
    // The text is made before the save, because a stored order empties the order model and its
    // total would be gone.
    const QString said = QStringLiteral("✅ Orden guardada exitosamente!\nTotal: $") + backend::fixedText(order.total(), 2);

    ASSERT_TRUE(clickShown("ordersSaveButton"));
    ASSERT_TRUE(waitUntil([&] { return orders().size() == stored + 1; }));
    // Said at once, while the dashboard still waits for its list.
    EXPECT_TRUE(notices->any(said));
    // Still loading means the held list has not come, so the notice above cannot have waited for
    // it.
    EXPECT_TRUE(dashboard->isLoading());
    ASSERT_TRUE(waitUntil([&] { return findVisible<QWidget>("ordersSavingDialog") == nullptr; }));

    // The stored order stays on screen, closed to edits and saves; only the way back is open.
    EXPECT_EQ(navigator->currentPage(), screen);
    // Lines are numbered from 0, so this is the second of the two. It stays shown although the
    // model behind it is already empty.
    EXPECT_NE(findVisible<QWidget>("ordersLine1"), nullptr);
    // Only the wide window is checked for its delivery points: 1280 passes this test, 480 does
    // not.
    if (size.width() > 600) {
      EXPECT_NE(findVisible<QWidget>("ordersDeliveryPoint1"), nullptr);  // the section keeps its points
    }
    QWidget* save = visible<QWidget>("ordersSaveButton");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    // The number at the end of a name is the line's, so controls of both lines are covered.
    for (const char* control : {"ordersClearOrder", "ordersLinePlus0", "ordersLineMinus1", "ordersLineDelete0",
                                "ordersLineQuantity0"}) {
      QWidget* shown = findVisible<QWidget>(control);
      ASSERT_NE(shown, nullptr) << control;
      EXPECT_FALSE(shown->isEnabled()) << control;
    }
    EXPECT_TRUE(visible<QWidget>("ordersBack")->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    // The controller is called directly, past the disabled button: it has to refuse a second save
    // by itself and return false.
    EXPECT_FALSE(runTask(screen->screenController().guardarOrden()));
    // The order model and the customer choice are the next order's already:
    // leaving and coming back finds nothing to store again.
    EXPECT_TRUE(order.lines().empty());
    EXPECT_FALSE(flow.clienteSeleccionado().has_value());

    // From here the dashboard's reload can finish, and with it the screen leaves for the
    // "products" page.
    release->set_value();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentRouteName() == "products" && !dashboard->isLoading(); }));
    EXPECT_EQ(orders().size(), stored + 1);
    // One request more than before: the click on the disabled button and the refused call sent
    // none of their own.
    EXPECT_EQ(fake.requestsTo(ordersPath("/getParamsVendedor")).size(), checks + 1);
    // Both sizes save the same two products, so the first round may have left a notice with the
    // same text. Counting starts after the notices that were there before this round.
    EXPECT_EQ(std::count_if(notices->shown.begin() + noticesBefore, notices->shown.end(),
                            [&](const platform::Notice& notice) { return notice.message == said; }),
              1);
  }
}

TEST_F(OrderScreensTest, ProgressDialogsTakeThePageFramesTextScaleAndWidth) {
  // What the page frame hands to its dialogs, put back as it was afterwards.
  struct FrameHints {
    // The members below take the old values before this body runs, and in the body `scale` and
    // `width` mean the parameters. The destructor sees the members and so puts the old values
    // back.
    FrameHints(double scale, int width) {
      platform::FrameHints::setTextScale(scale);
      platform::FrameHints::setWidthLimit(width);
    }
    ~FrameHints() {
      platform::FrameHints::setTextScale(scale);
      platform::FrameHints::setWidthLimit(width);
    }
    double scale = platform::FrameHints::textScale();
    int width = platform::FrameHints::widthLimit();
  };
  // The object needs a name: an unnamed one would be destroyed at the end of this statement and
  // undo the hints before the dialog is made. Declared first, it is also destroyed after the
  // dialog and the window.
  const FrameHints frame(1.25, 420);
  QWidget window;
  orders::ProgressDialog dialog(QStringLiteral("ordersSavingDialog"), &window);
  dialog.setText(QStringLiteral("Guardando orden..."));
  auto* text = dialog.findChild<QLabel*>(QStringLiteral("ordersSavingDialogText"));
  ASSERT_NE(text, nullptr);
  const QFont base = QApplication::font();
  // A font has its size in pixels or in points, and Qt gives -1 for a pixel size that was not set.
  const double size = base.pixelSize() > 0 ? base.pixelSize() : base.pointSizeF();
  const QFont shown = text->font();
  // The margin allows for rounding to a whole size: 13 pixels times 1.25 is 16.25, and a font of
  // 16 is 0.25 away.
  EXPECT_NEAR(shown.pixelSize() > 0 ? shown.pixelSize() : shown.pointSizeF(), size * 1.25, 0.6);
  // A widget without a limit has a maximum width of 16777215, so this fails if the dialog ignores
  // the frame's width; a narrower dialog is fine.
  EXPECT_LE(dialog.maximumWidth(), 420);
}

}  // namespace
}  // namespace orderstest
