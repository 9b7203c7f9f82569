// Widgets of the products flow and the order screen driven as a user would:
// a customer chosen once per tap, the product list a page at a time, and the
// quantity dialog holding the exact quantity.
#include "orders_fixture.h"
#include "program_look.h"
#include "screen_finder.h"

#include "backend/auth_storage.h"
#include "orders/customer_search_selection.h"
#include "orders/dashboard_screen.h"
#include "orders/full_app_screen.h"
#include "orders/order_controller.h"
#include "orders/order_line_card.h"
#include "orders/order_screen_controller.h"
#include "orders/product_search.h"
#include "orders/products_flow_controller.h"
#include "orders/products_flow_screen.h"
#include "platform/service_locator.h"
#include "shell/page_frame.h"
#include "support/lasting_toasts.h"

#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace orderstest {
namespace {

using testsupport::waitUntil;

class OrderWidgetsTest : public OrdersTest {
 protected:
  // Shows `box` offering `offered`, with no field in focus, and opens its
  // list with a tap on the prompt.
  static void openList(orders::CustomerSearchSelection& box, const orders::CustomerMatches& offered) {
    box.resize(480, 600);
    box.show();
    box.setInputs({offered, false, std::nullopt});
    // The window's activation may have put the focus in the search field.
    QApplication::processEvents();
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    EXPECT_FALSE(box.resultsShown());
    EXPECT_TRUE(clickShown("ordersCustomerPrompt"));
  }
};

TEST_F(OrderWidgetsTest, ACustomerIsChosenOncePerTap) {
  orders::CustomerSearchSelection box;
  orders::ClienteInfo ana{.idt = "0911", .nombreRazonsocial = "Ana S.A."};
  orders::ClienteInfo luis{.idt = "0922", .nombreRazonsocial = "Luis", .nombreComercial = "Ferretería Luis"};
  QStringList chosen;
  QObject::connect(&box, &orders::CustomerSearchSelection::clienteSelected,
                   [&](const orders::ClienteInfo& c) { chosen << c.idt; });
  openList(box, orders::CustomerMatches({ana, luis}));
  ASSERT_TRUE(waitUntil([&] { return box.resultsShown() && findVisible<QWidget>("ordersCustomerResult1"); }));
  QWidget* entry = findVisible<QWidget>("ordersCustomerResult1");
  EXPECT_EQ(entry->accessibleName(), "Ferretería Luis");  // the trade name when there is one
  QTest::mousePress(entry, Qt::LeftButton);
  EXPECT_TRUE(chosen.isEmpty());  // not on pointer-down
  QTest::mouseRelease(entry, Qt::LeftButton);
  EXPECT_EQ(chosen, QStringList{"0922"});
  EXPECT_FALSE(box.resultsShown());
  QApplication::processEvents();
  EXPECT_EQ(chosen, QStringList{"0922"});
}

TEST_F(OrderWidgetsTest, TheCustomerListBuildsAPageAtATimeAndKeepsItWhileTheListStays) {
  std::vector<orders::ClienteInfo> many;
  for (int i = 0; i < 100; ++i) {
    const QString n = QString("%1").arg(i, 3, 10, QChar('0'));
    many.push_back({.idt = "0" + n, .nombreRazonsocial = "Cliente " + n});
  }
  const orders::CustomerMatches offered(many);
  orders::CustomerSearchSelection box;
  openList(box, offered);
  ASSERT_TRUE(waitUntil([&] { return box.resultsShown() && findVisible<QWidget>("ordersCustomerResult0"); }));
  const int page = orders::CustomerSearchSelection::kPageSize;
  EXPECT_EQ(box.resultEntries(), page);
  EXPECT_EQ(visible<QWidget>(QString("ordersCustomerResult%1").arg(page - 1).toLatin1())->accessibleName(),
            QString("Cliente %1").arg(page - 1, 3, 10, QChar('0')));  // in the offered order
  auto* list = box.findChild<QScrollArea*>("ordersCustomerResults");
  ASSERT_NE(list, nullptr);
  QScrollBar* bar = list->verticalScrollBar();
  EXPECT_LE(bar->sizeHint().width(), 8);  // the thin bar without arrows
  ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
  bar->setValue(bar->maximum());
  EXPECT_EQ(box.resultEntries(), 2 * page);

  // Whatever else the products screen redraws, the same list keeps its
  // entries and where it was scrolled to.
  const int at = bar->value();
  box.setInputs({offered, false, std::nullopt});
  QApplication::processEvents();
  EXPECT_EQ(box.findChild<QScrollArea*>("ordersCustomerResults"), list);
  EXPECT_EQ(box.resultEntries(), 2 * page);
  EXPECT_EQ(bar->value(), at);

  // Another search's answer starts again from its first page.
  QTest::keyClicks(box.searchField(), "05");
  box.setInputs({orders::CustomerMatches({many.begin() + 50, many.end()}), false, std::nullopt});
  EXPECT_EQ(box.resultEntries(), page);
}

// The customers read again after a synchronisation cycle, for the same
// search: the list keeps where it was scrolled to and its entries that show
// the same customer; a tap takes the customer's new record.
TEST_F(OrderWidgetsTest, TheSameSearchOverCustomersReadAgainKeepsItsPlace) {
  std::vector<orders::ClienteInfo> many;
  for (int i = 0; i < 100; ++i) {
    const QString n = QString("%1").arg(i, 3, 10, QChar('0'));
    many.push_back({.idt = "0" + n, .nombreRazonsocial = "Cliente " + n});
  }
  orders::CustomerSearchSelection box;
  QList<orders::ClienteInfo> chosen;
  QObject::connect(&box, &orders::CustomerSearchSelection::clienteSelected,
                   [&](const orders::ClienteInfo& c) { chosen << c; });
  openList(box, orders::CustomerMatches(many));
  ASSERT_TRUE(waitUntil([&] { return box.resultsShown() && findVisible<QWidget>("ordersCustomerResult0"); }));
  const int page = orders::CustomerSearchSelection::kPageSize;
  auto* list = box.findChild<QScrollArea*>("ordersCustomerResults");
  QScrollBar* bar = list->verticalScrollBar();
  ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
  bar->setValue(bar->maximum());
  ASSERT_EQ(box.resultEntries(), 2 * page);
  QApplication::processEvents();
  bar->setValue(bar->maximum() / 2);
  const int at = bar->value();
  ASSERT_GT(at, 0);
  QWidget* first = visible<QWidget>("ordersCustomerResult0");
  QWidget* fifth = visible<QWidget>("ordersCustomerResult5");

  std::vector<orders::ClienteInfo> readAgain = many;
  readAgain[3].nombreRazonsocial = "Renombrado";
  readAgain[5].cupo = 500;  // shown the same
  box.setInputs({orders::CustomerMatches(readAgain), false, std::nullopt});
  QApplication::processEvents();
  EXPECT_EQ(box.findChild<QScrollArea*>("ordersCustomerResults"), list);
  EXPECT_EQ(box.resultEntries(), 2 * page);
  EXPECT_EQ(bar->value(), at);
  EXPECT_EQ(visible<QWidget>("ordersCustomerResult0"), first);
  EXPECT_EQ(visible<QWidget>("ordersCustomerResult5"), fifth);
  EXPECT_EQ(visible<QWidget>("ordersCustomerResult3")->accessibleName(), "Renombrado");
  QTest::mouseClick(fifth, Qt::LeftButton);
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen[0].cupo, 500);

  // A list read again that is shorter keeps only the entries it still has.
  openList(box, orders::CustomerMatches(readAgain));
  ASSERT_TRUE(waitUntil([&] { return box.resultsShown() && findVisible<QWidget>("ordersCustomerResult0"); }));
  box.setInputs({orders::CustomerMatches({readAgain.begin(), readAgain.begin() + 4}), false, std::nullopt});
  QApplication::processEvents();
  EXPECT_EQ(box.resultEntries(), 4);
  EXPECT_EQ(findVisible<QWidget>("ordersCustomerResult4"), nullptr);
  EXPECT_EQ(visible<QWidget>("ordersCustomerResult3")->accessibleName(), "Renombrado");
}

TEST_F(OrderWidgetsTest, ARunningSearchKeepsTheListShownUntilItProvesSlow) {
  const auto listOf = [](int count) {
    std::vector<orders::ClienteInfo> list;
    for (int i = 0; i < count; ++i) list.push_back({.idt = QString::number(900 + i), .nombreRazonsocial = "Cliente"});
    return orders::CustomerMatches(std::move(list));
  };
  const auto before = listOf(5);
  orders::CustomerSearchSelection box;
  openList(box, before);
  ASSERT_TRUE(waitUntil([&] { return findVisible<QWidget>("ordersCustomerResult4"); }));
  const auto waiting = [&] {
    for (QProgressBar* bar : box.findChildren<QProgressBar*>()) {
      if (bar->isVisible()) return true;
    }
    return false;
  };

  // A search starts: the answer before stays; a search that runs on shows the indicator.
  box.setInputs({before, true, std::nullopt});
  EXPECT_TRUE(findVisible<QWidget>("ordersCustomerResult4"));
  EXPECT_FALSE(waiting());
  ASSERT_TRUE(waitUntil(waiting));
  EXPECT_FALSE(findVisible<QWidget>("ordersCustomerResult0"));
  // Its answer replaces the indicator; the next search keeps that answer shown again.
  const auto after = listOf(2);
  box.setInputs({after, false, std::nullopt});
  ASSERT_TRUE(waitUntil([&] { return findVisible<QWidget>("ordersCustomerResult1") && !waiting(); }));
  box.setInputs({after, true, std::nullopt});
  EXPECT_TRUE(findVisible<QWidget>("ordersCustomerResult1"));
  box.setInputs({before, false, std::nullopt});
  EXPECT_EQ(box.resultEntries(), 5);
  EXPECT_FALSE(waiting());
}

TEST_F(OrderWidgetsTest, WithTheCustomerListOpenTheProductsPlaceholderShowsWhole) {
  useRecordingNavigator();
  fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
  fake.answer("GET", ordersPath("/getResumen"), Reply::json(Json{{"success", false}}));
  for (int i = 0; i < 40; ++i) addCustomer(QString("09%1").arg(i, 2, 10, QChar('0')));
  auto& flow = orders::ProductsFlowController::registered();
  runTask(flow.init(api, nullptr, database));
  // The products tab as the program shows it: its fonts and style sheet, in
  // the shell with its tab bar, in the page frame, whose texts are larger on
  // a wide window.
  const ProgramLook look;
  backend::AuthStorage::setUserData(Json{{"usr_id", "Vendedor1"}, {"ciadefault", "001"}, {"cianomcomp", "Distribuidora"}});
  // The program's window, and shorter ones (a window the user made smaller).
  for (const QSize size : {QSize(1280, 720), QSize(1280, 600), QSize(480, 800), QSize(480, 640)}) {
    // Made and typed into before the window is sized and shown, as a page
    // is made before the frame lays it out.
    shell::PageFrame frame;
    auto* tabs = new orders::ShoppingManagerFullApp(orders::FullAppController::Products);
    frame.setPage(tabs);
    auto* screen = tabs->findChild<orders::ProductsFlowScreen*>();
    ASSERT_TRUE(waitUntil([&] { return !screen->isInitializing(); }));
    QTest::keyClicks(screen->findChild<QLineEdit*>("ordersCustomerSearch"), "09");
    ASSERT_TRUE(waitUntil([&] { return flow.clientesFiltrados().size() == 40 && !flow.isSearchingClientes(); }));
    frame.resize(size);
    frame.show();
    ASSERT_TRUE(waitUntil([&] { return findVisible<QWidget>("ordersCustomerResult0"); }));
    auto* message = visible<QWidget>("ordersProductsMessage");
    auto* products = visible<QScrollArea>("ordersProductList");
    ASSERT_TRUE(message && products);
    QApplication::processEvents();
    // Whole within the list's view, and the view within the window; on one line.
    const QRect shown(message->mapTo(products->viewport(), QPoint(0, 0)), message->size());
    EXPECT_TRUE(products->viewport()->rect().contains(shown))
        << size.width() << "x" << size.height() << ": " << shown.y() << "+" << shown.height() << " in "
        << products->viewport()->height();
    const QRect inWindow(message->mapTo(&frame, QPoint(0, 0)), message->size());
    EXPECT_TRUE(frame.rect().contains(inWindow)) << size.width() << "x" << size.height();
    // Not under the result list, which a layout too short for it lets reach down over the products.
    auto* results = visible<QWidget>("ordersCustomerResults");
    ASSERT_TRUE(results);
    const QRect resultsInWindow(results->mapTo(&frame, QPoint(0, 0)), results->size());
    EXPECT_FALSE(resultsInWindow.intersects(inWindow))
        << size.width() << "x" << size.height() << ": the list ends at " << resultsInWindow.bottom()
        << ", the text begins at " << inWindow.top();
    EXPECT_LT(message->height(), 2 * message->fontMetrics().lineSpacing()) << "one line";
    // The shell's dashboard fetched its orders when it was made; the frame
    // goes only once that fetch (and any retry a busy machine causes) ended,
    // so that no request outlives the test.
    if (auto* dashboard = tabs->findChild<orders::DashboardScreen*>(); dashboard && dashboard->controller()) {
      ASSERT_TRUE(waitUntil([&] { return !dashboard->controller()->isLoading(); }, 120000));
    }
  }
}

TEST_F(OrderWidgetsTest, TheProductListShowsAPageAndMoreWhenScrolledToItsEnd) {
  addCustomer("0911");
  const int total = orders::ProductSearch::kPageSize + 7;
  for (int i = 0; i < total; ++i) addProduct(QString("P%1").arg(i, 3, 10, QChar('0')), 1);
  auto& flow = orders::ProductsFlowController::registered();
  runTask(flow.init(api, nullptr, database));
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  orders::ProductsFlowScreen screen;
  screen.resize(480, 800);
  screen.show();
  ASSERT_TRUE(waitUntil([&] { return !screen.isInitializing() && findVisible<QWidget>("ordersProductRow0"); }));
  const auto rows = [&] {
    int count = 0;
    while (findVisible<QWidget>(QString("ordersProductRow%1").arg(count).toLatin1().constData())) ++count;
    return count;
  };
  ASSERT_TRUE(waitUntil([&] { return rows() == orders::ProductSearch::kPageSize; }));
  auto* list = visible<QScrollArea>("ordersProductList");
  QScrollBar* bar = list->verticalScrollBar();
  ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));  // laid out: the first page overfills the list
  EXPECT_EQ(rows(), orders::ProductSearch::kPageSize);
  bar->setValue(bar->maximum());
  ASSERT_TRUE(waitUntil([&] { return rows() == total; }));
  EXPECT_FALSE(flow.hasMoreProductos());
}

TEST_F(OrderWidgetsTest, APagesRowsAreBuiltInSlicesAndAListReplacedMidwayShowsOnlyItsOwn) {
  addCustomer("0911");
  for (int i = 0; i < 40; ++i) addProduct(QString("P%1").arg(i, 3, 10, QChar('0')), 1);
  auto& flow = orders::ProductsFlowController::registered();
  runTask(flow.init(api, nullptr, database));
  orders::ProductsFlowScreen screen;
  screen.setRowSliceBudget(std::chrono::microseconds(0));  // one row a slice
  screen.resize(480, 800);
  screen.show();
  ASSERT_TRUE(waitUntil([&] { return !screen.isInitializing(); }));
  // When the page comes (after the screen has taken it), a search is typed
  // before its other rows are built.
  int builtWithThePage = -1;
  QMetaObject::Connection arrival =
      QObject::connect(&flow, &orders::ProductsFlowController::changed, [&] {
        if (builtWithThePage < 0 && !flow.isLoadingProductos() && !flow.productosFiltrados().empty()) {
          builtWithThePage = screen.builtRows();
          flow.updateSearch("P03");
        }
      });
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  EXPECT_EQ(builtWithThePage, 1);
  QObject::disconnect(arrival);

  // Only the ten rows of the text typed, in its order, each named by its place.
  const auto rowsNamed = [&] {
    QStringList names;
    for (QWidget* row : screen.findChildren<QWidget*>(QRegularExpression("^ordersProductRow\\d+$"))) {
      names << row->objectName() + '=' + row->accessibleName();
    }
    names.sort();
    return names;
  };
  ASSERT_TRUE(waitUntil([&] { return !flow.isLoadingProductos() && screen.builtRows() == 10; }));
  QStringList expected;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(flow.productosFiltrados()[size_t(i)].producto, QString("P03%1").arg(i));
    expected << QString("ordersProductRow%1=%2").arg(i).arg(flow.productosFiltrados()[size_t(i)].descripcion);
  }
  expected.sort();
  ASSERT_TRUE(waitUntil([&] { return rowsNamed() == expected; })) << rowsNamed().join(", ").toStdString();
  QCoreApplication::processEvents();
  EXPECT_EQ(rowsNamed(), expected);
  EXPECT_EQ(screen.builtRows(), 10);
}

TEST_F(OrderWidgetsTest, TypedSearchesShowTheLastTextAndTheScreenMayCloseMidQuery) {
  addCustomer("0911");
  for (int i = 0; i < 40; ++i) addProduct(QString("P%1").arg(i, 3, 10, QChar('0')), 1);
  auto& flow = orders::ProductsFlowController::registered();
  runTask(flow.init(api, nullptr, database));
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  auto screen = std::make_unique<orders::ProductsFlowScreen>();
  screen->resize(480, 800);
  screen->show();
  ASSERT_TRUE(waitUntil([&] { return !screen->isInitializing() && findVisible<QWidget>("ordersProductRow0"); }));
  const auto shownCodes = [&] {
    QStringList codes;
    for (const auto& p : flow.productosFiltrados()) codes << p.producto;
    return codes;
  };
  auto* field = visible<QLineEdit>("ordersProductSearch");
  QTest::keyClicks(field, "p03");
  ASSERT_TRUE(waitUntil([&] {
    return shownCodes().size() == 10 && findVisible<QWidget>("ordersProductRow9") &&
           !findVisible<QWidget>("ordersProductRow10");
  }));
  EXPECT_EQ(shownCodes().front(), "P030");
  // One more letter, its query started, and the screen closed before the answer.
  QTest::keyClicks(field, "5");
  QCoreApplication::processEvents();
  screen.reset();
  ASSERT_TRUE(waitUntil([&] { return !flow.isLoadingProductos(); }));
  EXPECT_EQ(shownCodes(), QStringList{"P035"});
}

// Quick taps on "Agregar a la orden" at 480 px stack their notices over the
// list: a tap on a row or its button under a notice reaches it, and the
// notices keep clear of "Ver orden".
TEST_F(OrderWidgetsTest, TapsThroughAStackOfNoticesReachTheRowsAndTheOrderButton) {
  auto navigator = useRecordingNavigator();
  addCustomer("0911");
  for (int i = 0; i < 12; ++i) addProduct(QString("P%1").arg(i, 3, 10, QChar('0')), 1);
  auto& flow = orders::ProductsFlowController::registered();
  runTask(flow.init(api, nullptr, database));
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  auto& order = orders::OrderController::registered();
  order.setDb(database);
  const ProgramLook look;
  shell::PageFrame frame;
  auto lasting = testsupport::LastingToasts::registerOver(&frame);  // however slow the machine
  auto* screen = new orders::ProductsFlowScreen();
  frame.setPage(screen);
  frame.resize(480, 800);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  ASSERT_TRUE(waitUntil([&] { return !screen->isInitializing() && findVisible<QWidget>("ordersProductRow5"); }));

  // A tap as the window gets it, at `at` in the frame: to whatever shows there.
  const auto tap = [&](QPoint at) { QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {}, at); };
  const auto inFrame = [&](QWidget* widget) { return QRect(widget->mapTo(&frame, QPoint(0, 0)), widget->size()); };
  const auto named = [&](const char* prefix, int row) {
    return findVisible<QWidget>((prefix + QString::number(row)).toLatin1().constData());
  };
  for (int row = 0; row < 3; ++row) tap(inFrame(named("ordersAddProduct", row)).center());
  ASSERT_TRUE(waitUntil([&] { return order.lines().size() == 3 && lasting->toasts().shown().size() == 3; }));
  QApplication::processEvents();
  const QList<QFrame*> toasts = lasting->toasts().shown();
  // The part of `widget` that a notice covers (in the frame; empty: none).
  const auto underANotice = [&](QWidget* widget) {
    for (QFrame* toast : toasts) {
      const QRect both = inFrame(widget) & toast->geometry() & inFrame(screen);
      if (!both.isEmpty()) return both;
    }
    return QRect();
  };

  // The first row whose button a notice covers.
  int covered = 3;
  while (named("ordersAddProduct", covered) && underANotice(named("ordersAddProduct", covered)).isEmpty()) ++covered;
  ASSERT_NE(named("ordersAddProduct", covered), nullptr) << "no notice over a row's button";
  tap(underANotice(named("ordersAddProduct", covered)).center());
  ASSERT_TRUE(waitUntil([&] { return order.lines().size() == 4; })) << order.lines().size() << " lines";
  EXPECT_EQ(order.lines().back()->product().producto, flow.productosFiltrados()[size_t(covered)].producto);

  // The row itself, under a notice (by its picture), opens its product.
  const QRect rowCovered = underANotice(named("ordersProductRow", covered));
  ASSERT_FALSE(rowCovered.isEmpty());
  tap(QPoint(rowCovered.left() + 24, rowCovered.center().y()));
  EXPECT_TRUE(waitUntil([&] { return navigator->history.contains("push:single_product"); }));

  QWidget* toOrder = visible<QWidget>("ordersGoToOrder");
  for (QFrame* toast : lasting->toasts().shown()) EXPECT_FALSE(toast->geometry().intersects(inFrame(toOrder)));
  tap(inFrame(toOrder).center());
  EXPECT_TRUE(waitUntil([&] { return navigator->history.contains("push:order_screen"); }));
  EXPECT_EQ(order.lines().size(), 4u);
}

TEST_F(OrderWidgetsTest, TheQuantityDialogHoldsTheExactQuantity) {
  auto prompter = std::make_shared<testsupport::RecordingPrompter>();
  platform::ServiceLocator::instance().put<platform::Prompter>(prompter);
  addCustomer("0911");
  addProduct("A", 10);
  orders::ProductsFlowController flow;
  runTask(flow.init(api, nullptr, database));
  orders::OrderController order;
  order.setDb(database);
  runTask(order.addProductToOrder(orders::ProductSearch::page(*database, {"001", "01", "01"}, QString(), 1, 0).at(0)));
  const auto line = order.lines().at(0);
  line->cantidad = 2.5;
  orders::OrderScreenController screen(order, flow);
  orders::OrderLineCard card(line, order, screen, orders::OrderLayout::narrow, false, 0);
  card.show();
  ASSERT_TRUE(clickShown("ordersLineQuantity0"));
  ASSERT_TRUE(waitUntil([&] { return !prompter->asked.empty(); }));
  EXPECT_EQ(prompter->asked[0].title, "Editar Cantidad");
  EXPECT_EQ(prompter->asked[0].buttons, (QStringList{"Cancelar", "Actualizar"}));
  std::unique_ptr<QWidget> body(prompter->asked[0].body());
  auto* field = body->findChild<QLineEdit*>("ordersQuantityField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "2.5");
  EXPECT_EQ(orders::OrderLineCard::quantityText(3), "3");
}

}  // namespace
}  // namespace orderstest
