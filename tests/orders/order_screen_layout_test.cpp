// The order screen as the program shows it, in its page frame with the
// frame's text scale, at the program's window sizes and at the windows a user
// makes of them: every text whole and apart from the others, the line list
// with room for two lines, the save in view.
#include "order_area_data.h"
#include "orders_fixture.h"
#include "program_look.h"
#include "screen_finder.h"

#include "orders/customer_search_selection.h"
#include "orders/order_controller.h"
#include "orders/order_screen.h"
#include "orders/order_screen_controller.h"
#include "orders/products_flow_controller.h"
#include "platform/service_locator.h"
#include "platform/toast_notices.h"
#include "support/lasting_toasts.h"
#include "shell/page_frame.h"
#include "support/text_layout_check.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace orderstest {
namespace {

using testsupport::waitUntil;

// Lets the layouts and the work queued for after a frame settle.
void settle() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

QString problemsText(const QStringList& problems) { return problems.join(QLatin1Char('\n')); }

class OrderScreenLayoutTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    seedOrderArea(*database, false);
    // Addresses that take two lines on most windows.
    database->rawExecute(
        "UPDATE clientes SET direccion = 'Av. 9 de Octubre 1200 y Pichincha, edificio Centro Comercial El Sol,"
        " local 3, planta baja' WHERE idt = '0911'");
    database->rawExecute("UPDATE clientes2 SET direccion = direccion || ', junto a la entrada principal del parque"
                         " industrial, galpón 4'");
    useRecordingNavigator();
    runTask(flow.init(api, nullptr, database));
    for (const orders::ClienteInfo& cliente : flow.clientes()) {
      if (cliente.idt == "0911") runTask(flow.seleccionarCliente(cliente));
    }
    order.setApiService(api);
    for (const auto& product : flow.productos()) {
      if (product.producto == "A001" || product.producto == "B002" || product.producto == "E005") {
        runTask(order.addProductToOrder(product));
      }
    }
    ASSERT_EQ(order.lines().size(), 3u);
  }

  // The order screen in `frame`, shown at 1280x720 (two panels).
  static orders::OrderScreen* showScreen(shell::PageFrame& frame) {
    auto* screen = new orders::OrderScreen();
    frame.setPage(screen);
    frame.resize(1280, 720);
    frame.show();
    return screen;
  }
  // As showScreen, with the window active (typed keys reach it) and the
  // first line's discount fields in.
  static orders::OrderScreen* showForTyping(shell::PageFrame& frame) {
    auto* screen = showScreen(frame);
    frame.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
    EXPECT_TRUE(waitUntil([&] { return findVisible<QLineEdit>("ordersManualDiscount0") != nullptr; }));
    return screen;
  }
  // The "Descuento total: …" shown on the screen; empty when none is.
  static QString discountShown(const QWidget* screen) {
    for (QLabel* label : screen->findChildren<QLabel*>()) {
      if (label->isVisible() && label->text().startsWith("Descuento total: ")) return label->text();
    }
    return QString();
  }

  orders::ProductsFlowController& flow = orders::ProductsFlowController::registered();
  orders::OrderController& order = orders::OrderController::registered();
};

TEST_F(OrderScreenLayoutTest, TextsStayWholeAndApartTheLinesKeepRoomAndTheSaveStaysInView) {
  const ProgramLook look;
  struct Case {
    QSize size;
    orders::OrderLayout layout;
  };
  const Case cases[] = {
      {{601, 700}, orders::OrderLayout::widePortrait},
      {{683, 728}, orders::OrderLayout::widePortrait},  // half of a 1366x768 screen
      {{700, 700}, orders::OrderLayout::widePortrait},
      {{768, 1024}, orders::OrderLayout::widePortrait},
      {{1024, 768}, orders::OrderLayout::wideLandscape},
      {{1280, 720}, orders::OrderLayout::wideLandscape},  // the program's window
      {{1366, 768}, orders::OrderLayout::wideLandscape},
      {{480, 800}, orders::OrderLayout::narrow},
      {{360, 640}, orders::OrderLayout::narrow},
  };
  for (const Case& c : cases) {
    for (const bool totalsOpen : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height()
                                      << (totalsOpen ? ", totals open" : ", totals closed"));
      shell::PageFrame frame;
      auto* screen = new orders::OrderScreen();
      frame.setPage(screen);
      frame.resize(c.size);
      frame.show();
      // The customer's descriptions, the delivery points and the discount fields are in.
      ASSERT_TRUE(waitUntil([&] {
        return screen->screenController().tipoPrecioDescripcion() && order.direccionesAlternativas().size() == 2 &&
               findVisible<QWidget>("ordersBonus1");
      }));
      EXPECT_EQ(screen->layoutKind(), c.layout);
      if (totalsOpen) {
        ASSERT_TRUE(clickShown("ordersTotalsToggle"));
      }
      settle();

      const QStringList problems = testsupport::textLayoutProblems(&frame);
      EXPECT_TRUE(problems.isEmpty()) << problemsText(problems).toStdString();

      auto* lines = screen->findChild<QScrollArea*>(QStringLiteral("ordersLines"));
      QWidget* first = findVisible<QWidget>("ordersLine0");
      QWidget* second = findVisible<QWidget>("ordersLine1");
      ASSERT_TRUE(lines && first && second);
      EXPECT_GE(lines->viewport()->height(), first->height() + 1 + second->height());

      QWidget* save = visible<QWidget>("ordersSaveButton");
      ASSERT_NE(save, nullptr);
      EXPECT_TRUE(wholeInView(save, &frame)) << save->mapTo(&frame, QPoint(0, 0)).y() << " + " << save->height();
    }
  }
}

TEST_F(OrderScreenLayoutTest, TheChosenCustomersBadgeShowsItsWholeText) {
  const ProgramLook look;
  for (const QSize size : {QSize(1280, 720), QSize(1366, 768), QSize(480, 800)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    shell::PageFrame frame;
    auto* box = new orders::CustomerSearchSelection();
    frame.setPage(box);
    box->setInputs({orders::CustomerMatches(flow.clientes()), false, flow.clienteSeleccionado()});
    frame.resize(size);
    frame.show();
    // The window's activation may have put the focus in the search field, which opens the list.
    QApplication::processEvents();
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    settle();
    auto* badge = visible<QLabel>("ordersChosenBadge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), "Seleccionado");
    const QStringList problems = testsupport::textLayoutProblems(&frame);
    EXPECT_TRUE(problems.isEmpty()) << problemsText(problems).toStdString();
  }
}

// A bonus the line cannot take goes back out of its field, and the total
// discount shown is the one the line's amounts take: never past 100 %.
TEST_F(OrderScreenLayoutTest, ARefusedBonusLeavesItsFieldAndTheTotalDiscountShownStopsAtAHundred) {
  const ProgramLook look;
  shell::PageFrame frame;
  auto* screen = showScreen(frame);
  ASSERT_TRUE(waitUntil([&] { return findVisible<QLineEdit>("ordersBonus0") != nullptr; }));
  auto* bonus = visible<QLineEdit>("ordersBonus0");
  const auto line = order.lines().at(0);
  bonus->setText("1e308");
  EXPECT_EQ(bonus->text(), "");
  EXPECT_EQ(line->bonificacion(), 0);
  ASSERT_FALSE(notices->shown.empty());
  EXPECT_EQ(notices->shown.back().message, "❌ Bonificación inválida. Debe ser un número no mayor a 999,999,999.99.");

  // Ten bonus units on a line of fewer: a share past 100 %, which the amounts stop at.
  runTask(order.editarBonificacion(line, line->cantidad * 10));
  ASSERT_TRUE(waitUntil([&] { return !discountShown(screen).isEmpty(); }));
  EXPECT_EQ(discountShown(screen), "Descuento total: 100.0%");
}

// What a discount field shows is what its line holds, or it is refused in
// words: a text with a comma or a "%" waits in the field while the line keeps
// the number typed before it, and is refused when the field is left, when
// Enter is pressed and when the order is saved, the field going back to that
// number. A save that refused one stores nothing; the next stores what the
// fields show.
TEST_F(OrderScreenLayoutTest, ADiscountTextThatIsNoNumberIsRefusedWhenFinishedAndNeverStored) {
  addUser("Vendedor1", "V01");
  answerParamsVendedor(Reply::json(Json{{"success", true}}));
  const auto line = order.lines().at(0);
  ASSERT_TRUE(runTask(order.setCantidad(line, 20)));
  const ProgramLook look;
  shell::PageFrame frame;
  auto* screen = showForTyping(frame);
  auto* manual = visible<QLineEdit>("ordersManualDiscount0");
  auto* bonus = visible<QLineEdit>("ordersBonus0");
  const QString manualComma = "❌ Descuento inválido. Escriba los decimales con punto, sin comas (10.5).";

  // Left for the next field.
  QTest::mouseClick(manual, Qt::LeftButton);
  QTest::keyClicks(manual, "10");
  QTest::keyClick(manual, Qt::Key_Return);
  QTest::keyClicks(manual, ",5");
  EXPECT_EQ(manual->text(), "10,5");
  EXPECT_EQ(line->descuentoManual(), 10);
  settle();
  EXPECT_EQ(discountShown(screen), "Descuento total: " + QString::number(line->combinedPercentage(), 'f', 1) + "%");
  QTest::mouseClick(bonus, Qt::LeftButton);
  ASSERT_FALSE(notices->shown.empty());
  EXPECT_EQ(notices->shown.back().message, manualComma);
  EXPECT_EQ(manual->text(), "10");
  EXPECT_EQ(line->descuentoManual(), 10);

  // Enter, after a "%" typed behind the number.
  QTest::keyClicks(bonus, "1");
  QTest::keyClick(bonus, Qt::Key_Return);
  QTest::keyClicks(bonus, "%");
  EXPECT_EQ(line->bonificacion(), 1);
  QTest::keyClick(bonus, Qt::Key_Return);
  EXPECT_EQ(notices->shown.back().message, "❌ Bonificación inválida. Debe ser un número mayor o igual a 0.");
  EXPECT_EQ(bonus->text(), "1");
  EXPECT_EQ(line->bonificacion(), 1);

  // Saved while the text is still being typed.
  QTest::mouseClick(manual, Qt::LeftButton);
  manual->selectAll();
  QTest::keyClicks(manual, "12,5");
  const size_t before = notices->shown.size();
  ASSERT_TRUE(clickShown("ordersSaveButton"));
  settle();
  ASSERT_EQ(notices->shown.size(), before + 1);
  EXPECT_EQ(notices->shown.back().message, manualComma);
  EXPECT_EQ(manual->text(), "10");
  EXPECT_TRUE(orders().empty());

  const double shown = line->totalDiscount();
  EXPECT_DOUBLE_EQ(shown, line->porcentajeDescuento + 10 + 5);  // 1 bonus unit of 20: 5 %
  ASSERT_TRUE(clickShown("ordersSaveButton"));
  ASSERT_TRUE(waitUntil([&] { return !orders().empty(); }));
  const auto stored = orderLines(orders().back().id).at(0);
  EXPECT_EQ(stored.cantidad, 20);
  EXPECT_EQ(stored.bonificacion, 1);
  EXPECT_DOUBLE_EQ(stored.descuento, shown);
}

// A refused text goes back to what its field held before the edit began, on
// the field and on the line: never to a part of it that the line took while
// it was typed ("1" of "1,000.5"), however the field is finished.
TEST_F(OrderScreenLayoutTest, ARefusedDiscountTextGoesBackToTheTextBeforeTheEdit) {
  const auto line = order.lines().at(0);
  ASSERT_TRUE(runTask(order.setCantidad(line, 20)));
  const ProgramLook look;
  shell::PageFrame frame;
  showForTyping(frame);
  auto* manual = visible<QLineEdit>("ordersManualDiscount0");
  auto* bonus = visible<QLineEdit>("ordersBonus0");
  enum class Finish { enter, focusOut, save };
  const struct Case {
    QLineEdit* field;
    const char* held;  // taken before the edit
    const char* typed;
    Finish finish;
  } cases[] = {
      {manual, "", "1,000.5", Finish::enter},
      {manual, "5", "10,5", Finish::focusOut},
      {manual, "5", "150", Finish::enter},  // past 100 %: refused as it is typed
      {bonus, "2", "1,000.5", Finish::save},
      {bonus, "", "3%", Finish::focusOut},
      {bonus, "2", "-1", Finish::enter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field->objectName().toStdString() << " " << c.held << " -> " << c.typed);
    const auto holds = [&] { return c.field == manual ? line->descuentoManual() : line->bonificacion(); };
    QTest::mouseClick(c.field, Qt::LeftButton);
    c.field->selectAll();
    QTest::keyClick(c.field, Qt::Key_Backspace);
    QTest::keyClicks(c.field, c.held);
    QTest::keyClick(c.field, Qt::Key_Return);
    ASSERT_EQ(holds(), QString::fromLatin1(c.held).toDouble());

    const size_t told = notices->shown.size();
    c.field->selectAll();
    QTest::keyClicks(c.field, c.typed);
    switch (c.finish) {
      case Finish::enter:
        QTest::keyClick(c.field, Qt::Key_Return);
        break;
      case Finish::focusOut:
        QTest::mouseClick(c.field == manual ? bonus : manual, Qt::LeftButton);
        break;
      case Finish::save:
        ASSERT_TRUE(clickShown("ordersSaveButton"));
        settle();
        break;
    }
    EXPECT_EQ(notices->shown.size(), told + 1);
    EXPECT_EQ(c.field->text(), QString::fromLatin1(c.held));
    EXPECT_EQ(holds(), QString::fromLatin1(c.held).toDouble());
  }
  EXPECT_TRUE(orders().empty());
}

// The line changed while a text was typed, so that it no longer takes the
// text from before the edit: a refused text leaves the field showing what
// the line holds.
TEST_F(OrderScreenLayoutTest, ARefusedTextWhoseFormerTextTheLineNoLongerTakesShowsWhatTheLineHolds) {
  const auto line = order.lines().at(0);
  ASSERT_TRUE(runTask(order.setCantidad(line, 20)));
  const ProgramLook look;
  shell::PageFrame frame;
  showForTyping(frame);
  auto* manual = visible<QLineEdit>("ordersManualDiscount0");
  auto* bonus = visible<QLineEdit>("ordersBonus0");
  QTest::mouseClick(bonus, Qt::LeftButton);
  QTest::keyClicks(bonus, "10");  // 50 % of 20 units
  QTest::mouseClick(manual, Qt::LeftButton);
  QTest::keyClicks(manual, "40");
  QTest::keyClick(manual, Qt::Key_Return);
  manual->selectAll();
  QTest::keyClicks(manual, "5,");
  ASSERT_EQ(line->descuentoManual(), 5);
  // 12 units: the bonus is 83.3 %, and 40 % more would pass 100 %.
  ASSERT_TRUE(runTask(order.setCantidad(line, 12)));
  QTest::keyClick(manual, Qt::Key_Return);
  EXPECT_EQ(manual->text(), "5");
  EXPECT_EQ(line->descuentoManual(), 5);
}

// One save that refuses both fields of a line says both refusals, each in
// a notice of its own that the other does not hide.
TEST_F(OrderScreenLayoutTest, ASaveThatRefusesBothFieldsOfALineSaysBoth) {
  const ProgramLook look;
  shell::PageFrame frame;
  auto lasting = testsupport::LastingToasts::registerOver(&frame);  // however slow the machine
  const platform::ToastNotices* toasts = &lasting->toasts();
  showForTyping(frame);
  auto* manual = visible<QLineEdit>("ordersManualDiscount0");
  QTest::mouseClick(manual, Qt::LeftButton);
  QTest::keyClicks(manual, "10,5");
  visible<QLineEdit>("ordersBonus0")->setText("1%");  // as the accessibility interface sets it
  ASSERT_TRUE(clickShown("ordersSaveButton"));
  settle();

  QStringList said;
  const QList<QFrame*> shown = toasts->shown();
  for (QFrame* toast : shown) {
    EXPECT_TRUE(toast->isVisible());
    EXPECT_TRUE(frame.rect().contains(toast->geometry()));
    said << toast->findChild<QLabel*>("noticeMessage")->text();
  }
  EXPECT_EQ(said, QStringList({"❌ Descuento inválido. Escriba los decimales con punto, sin comas (10.5).",
                               "❌ Bonificación inválida. Debe ser un número mayor o igual a 0."}));
  ASSERT_EQ(shown.size(), 2);
  EXPECT_FALSE(shown[0]->geometry().intersects(shown[1]->geometry()));
  EXPECT_TRUE(orders().empty());
}

// One unit less under a bonus that pays for all the units: refused in the
// quantity's words, the line as it was.
TEST_F(OrderScreenLayoutTest, TheMinusButtonRefusesFewerUnitsThanTheBonusPaysFor) {
  const auto line = order.lines().at(0);
  ASSERT_TRUE(runTask(order.setCantidad(line, 2)));
  const ProgramLook look;
  shell::PageFrame frame;
  showScreen(frame);
  ASSERT_TRUE(waitUntil([&] { return order.permisosDescuentos(); }));
  runTask(order.editarBonificacion(line, 2));
  ASSERT_EQ(line->bonificacion(), 2);
  ASSERT_TRUE(clickShown("ordersLineMinus0"));
  ASSERT_TRUE(waitUntil([&] { return !notices->shown.empty(); }));
  EXPECT_EQ(notices->shown.back().message,
            "❌ Cantidad inválida. El descuento total de la línea no puede pasar de 100%.");
  EXPECT_EQ(line->cantidad, 2);
  EXPECT_EQ(order.lines().size(), 3u);
}

// A line's card is built again when another line goes: its discount fields
// show the exact numbers the line holds, not rounded ones.
TEST_F(OrderScreenLayoutTest, ARebuiltLineShowsTheDiscountsItHoldsExactly) {
  const auto line = order.lines().at(0);
  const ProgramLook look;
  shell::PageFrame frame;
  showScreen(frame);
  ASSERT_TRUE(waitUntil([&] { return findVisible<QLineEdit>("ordersManualDiscount0") != nullptr; }));
  QTest::keyClicks(visible<QLineEdit>("ordersManualDiscount0"), "12.25");
  QTest::keyClicks(visible<QLineEdit>("ordersBonus0"), "0.25");
  ASSERT_EQ(line->descuentoManual(), 12.25);
  ASSERT_EQ(line->bonificacion(), 0.25);

  ASSERT_TRUE(clickShown("ordersLineDelete2"));
  settle();
  ASSERT_EQ(order.lines().size(), 2u);
  EXPECT_EQ(visible<QLineEdit>("ordersManualDiscount0")->text(), "12.25");
  EXPECT_EQ(visible<QLineEdit>("ordersBonus0")->text(), "0.25");
  EXPECT_EQ(visible<QLineEdit>("ordersManualDiscount1")->text(), "");
}

}  // namespace
}  // namespace orderstest
