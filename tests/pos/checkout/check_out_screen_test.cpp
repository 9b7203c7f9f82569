// The checkout screen driven as a cashier does: registrations, customer
// search, cash, the pay button, the back guard and the confirmation page.
#include "pos/checkout/check_out_screen.h"
#include "pos/checkout/pos_pages.h"
#include "ui/sliding_pages.h"

#include "checkout_fixture.h"

#include "support/run_task.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class CheckoutScreen : public checkouttest::CheckoutTest {
 protected:
  template <class W>
  W* find(QWidget& screen, const char* name) {
    auto* w = screen.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Shows `screen` on its payment page; its "Valor efectivo".
  QLineEdit* openPayment(pos::CheckOutScreen& screen) {
    screen.resize(480, 800);
    screen.show();
    screen.controller().onPageChanged(1, true);
    EXPECT_TRUE(testsupport::waitUntil([&] { return screen.controller().currentPage() == 1; }));
    return find<QLineEdit>(screen, "valorEfectivo");
  }
};

TEST_F(CheckoutScreen, CartPayOpensTheCheckoutRegisteredForItsLife) {
  pos::registerPosPages(*navigator);
  const qint64 venta = sale(10);
  auto cartPage = navigator->push(new QWidget, QStringLiteral("cart"));
  auto first = cart().goToCheckout();
  auto second = cart().goToCheckout();  // "Pagar" pressed again within the half second
  testsupport::runTask(std::move(first));
  testsupport::runTask(std::move(second));
  ASSERT_TRUE(testsupport::waitUntil([&] { return navigator->currentRouteName() == QStringLiteral("check_out"); }));
  EXPECT_EQ(navigator->history.count(QStringLiteral("push:check_out")), 1);
  auto& locator = platform::ServiceLocator::instance();
  auto* byType = locator.tryFind<pos::CheckOutController>();
  ASSERT_NE(byType, nullptr);
  EXPECT_EQ(byType, locator.tryFind<pos::CheckOutController>(QStringLiteral("check_out_controller")));
  auto* screen = qobject_cast<pos::CheckOutScreen*>(navigator->currentPage());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->state().total(), 10.0);
  EXPECT_EQ(header(venta)->status, QStringLiteral("A"));
  navigator->pop();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(locator.isRegistered<pos::CheckOutController>());
}

TEST_F(CheckoutScreen, CashierPaysAndReachesTheConfirmation) {
  cliente("0907", "Mercado Norte");
  const qint64 venta = sale(25);
  pos::CheckOutScreen screen;
  screen.resize(480, 800);
  screen.show();

  QTest::keyClicks(find<QLineEdit>(screen, "customerSearch"), QStringLiteral("norte"));
  QTest::mouseClick(find<QPushButton>(screen, "customerResult_0"), Qt::LeftButton);
  EXPECT_EQ(screen.state().selectedCliente()->value("idt").toString(), QStringLiteral("0907"));
  // The page slides in; the controller learns the page when it has arrived.
  QTest::mouseClick(find<QPushButton>(screen, "procederPago"), Qt::LeftButton);
  EXPECT_TRUE(find<ui::SlidingPages>(screen, "checkoutPages")->isSliding());
  EXPECT_EQ(screen.controller().currentPage(), 0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return screen.controller().currentPage() == 1; }));
  EXPECT_EQ(find<QStackedWidget>(screen, "checkoutPages")->currentIndex(), 1);

  auto* cash = find<QLineEdit>(screen, "valorEfectivo");
  QTest::keyClicks(cash, QStringLiteral("20"));
  EXPECT_FALSE(find<QPushButton>(screen, "checkoutPay")->isEnabled());
  QTest::keyClicks(cash, QStringLiteral(".125x"));
  EXPECT_EQ(cash->text(), QStringLiteral("20.12"));
  cash->clear();
  QTest::keyClicks(cash, QStringLiteral("30"));
  EXPECT_EQ(find<QLineEdit>(screen, "cambio")->text(), QStringLiteral("5.00"));
  auto* pay = find<QPushButton>(screen, "checkoutPay");
  ASSERT_TRUE(pay->isEnabled());
  QTest::mouseClick(pay, Qt::LeftButton);
  ASSERT_TRUE(testsupport::waitUntil([&] { return screen.controller().currentPage() == 2; }));
  EXPECT_EQ(header(venta)->status, QStringLiteral("C"));
  EXPECT_EQ(header(venta)->cliente, QStringLiteral("0907"));
  EXPECT_EQ(header(venta)->cambio, 5.0);
  EXPECT_FALSE(testsupport::runTask(screen.mayPop()));  // committed: only "Regresar al carrito" leaves
  EXPECT_FALSE(find<QToolButton>(screen, "checkoutBack")->isVisible());
  EXPECT_NE(find<QPushButton>(screen, "regresarCarrito"), nullptr);
  // The payment page only shows what was paid.
  EXPECT_FALSE(cash->isEnabled());
  EXPECT_FALSE(find<QPushButton>(screen, "agregarFormaPago")->isEnabled());
  EXPECT_FALSE(find<QPushButton>(screen, "checkoutPay")->isEnabled());
}

// Whatever is typed into "Valor efectivo", and then paid, the stored sale
// balances: its payments less its change are its net, to the cent.
TEST_F(CheckoutScreen, NoTypedCashStoresASaleOutOfBalance) {
  const QString refusal = QStringLiteral("El valor debe ser un número no mayor a $999,999,999.99.");
  const struct Case {
    const char* name;
    QString typed;
    const char* kept;  // what the field holds afterwards
    bool refused;
  } cases[] = {
      {"20 digits", QStringLiteral("12345678901234567890"), "123456789", true},
      {"held-down key", QString(40, QLatin1Char('9')), "999999999", true},
      {"largest", QStringLiteral("999999999.99"), "999999999.99", false},
      {"ten digits", QStringLiteral("1000000000"), "100000000", true},
      {"1e15", QStringLiteral("1e15"), "115", false},
      {"1e308", QStringLiteral("1e308"), "1308", false},
      {"1e400", QStringLiteral("1e400"), "1400", false},
      {"inf", QStringLiteral("inf"), "", false},
      {"nan", QStringLiteral("nan"), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices->shown.clear();
    const qint64 venta = sale(100);
    pos::CheckOutScreen screen;
    auto* cash = openPayment(screen);
    QTest::keyClicks(cash, c.typed);
    EXPECT_EQ(cash->text(), QString::fromLatin1(c.kept));
    EXPECT_EQ(noticeTexts().contains(refusal), c.refused);
    auto* pay = find<QPushButton>(screen, "checkoutPay");
    if (!pay->isEnabled()) {
      EXPECT_EQ(header(venta)->status, QStringLiteral("A"));
      continue;
    }
    QTest::mouseClick(pay, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen.controller().currentPage() == 2; }));
    const auto h = header(venta);
    ASSERT_EQ(h->status, QStringLiteral("C"));
    double paid = 0;
    for (const auto& row : payments(venta)) paid += row.monto;
    EXPECT_LE(std::abs(paid - h->cambio - h->neto), 0.01) << paid << " " << h->cambio << " " << h->neto;
    for (const QString& text : noticeTexts()) EXPECT_FALSE(text.startsWith(QStringLiteral("Advertencia"))) << text.toStdString();
  }
}

// "Valor efectivo" shows the cash the sale takes, or refuses a text in
// words and keeps the amount it took. A comma, typed, pasted or given by the
// keypad's decimal key, is the decimal point and shows as one; the rule is
// said once. Blanks and the currency sign of a pasted amount are dropped. A
// second separator and a third decimal are refused: "1,000" never pays 1.00
// without a word. Letters after the digits are dropped.
TEST_F(CheckoutScreen, WhatTheCashFieldShowsIsTheCashTakenOrItsTextIsRefusedInWords) {
  const QString commaRule = QStringLiteral("Escriba los decimales con punto, sin comas (10.5).");
  const QString oneSeparator = QStringLiteral("Escriba los decimales con un solo punto, sin separar los miles (1000.5).");
  const QString twoDecimals = QStringLiteral("Escriba a lo sumo dos decimales, sin separar los miles (1000.50).");
  enum class How { keys, paste, keypad, clear };
  struct Step {
    How how;
    const char* text = "";
  };
  const struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* shows;  // the field afterwards: the cash taken
    const char* change;
    QStringList said;
  } cases[] = {
      {"12,5 typed", {{How::keys, "12,5"}}, "12.5", "8.97", {commaRule}},
      {"12,50 typed", {{How::keys, "12,50"}}, "12.50", "8.97", {commaRule}},
      {"1,000.5 typed", {{How::keys, "1,000.5"}}, "1.00", "", {commaRule, twoDecimals, oneSeparator, twoDecimals}},
      {"1,000 typed", {{How::keys, "1,000"}}, "1.00", "", {commaRule, twoDecimals}},
      {"1,000 pasted", {{How::paste, "1,000"}}, "", "", {twoDecimals}},
      {"1,000 pasted after 20", {{How::keys, "20"}, {How::paste, "1,000"}}, "20", "16.47", {twoDecimals}},
      {"12.345 typed", {{How::keys, "12.345"}}, "12.34", "8.81", {twoDecimals}},
      {"12,50 pasted", {{How::paste, "12,50"}}, "12.50", "8.97", {commaRule}},
      {" 12,50 pasted", {{How::paste, " 12,50"}}, "12.50", "8.97", {commaRule}},
      {"$12,50 pasted", {{How::paste, "$12,50"}}, "12.50", "8.97", {commaRule}},
      {"$ 1 250.50 pasted", {{How::paste, "$ 1 250.50 "}}, "1250.50", "1246.97", {}},
      {"1,000.5 pasted after 20", {{How::keys, "20"}, {How::paste, "1,000.5"}}, "20", "16.47", {oneSeparator}},
      {"1.2.3 typed", {{How::keys, "1.2.3"}}, "1.23", "", {oneSeparator}},
      {"keypad point", {{How::keys, "12"}, {How::keypad, "."}, {How::keys, "5"}}, "12.5", "8.97", {}},
      {"keypad comma", {{How::keys, "12"}, {How::keypad, ","}, {How::keys, "5"}}, "12.5", "8.97", {commaRule}},
      {"12.50 typed", {{How::keys, "12.50"}}, "12.50", "8.97", {}},
      {"1000 typed", {{How::keys, "1000"}}, "1000", "996.47", {}},
      {"a letter after 12", {{How::keys, "12a"}}, "12", "8.47", {}},
      {"letters alone", {{How::keys, "abc"}}, "", "", {}},
      {".5 typed", {{How::keys, ".5"}}, ".5", "", {}},
      {"emptied", {{How::keys, "20"}, {How::clear}}, "", "", {}},
      {"a comma again", {{How::keys, "12,5"}, {How::clear}, {How::keys, "20,25"}}, "20.25", "16.72", {commaRule}},
  };
  sale(3.53);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices->shown.clear();
    pos::CheckOutScreen screen;
    auto* cash = openPayment(screen);
    ASSERT_EQ(screen.state().total(), 3.53);
    for (const Step& step : c.steps) {
      const QString text = QString::fromUtf8(step.text);
      switch (step.how) {
        case How::keys:
          QTest::keyClicks(cash, text);
          break;
        case How::paste:
          QGuiApplication::clipboard()->setText(text);
          QTest::keySequence(cash, QKeySequence::Paste);
          break;
        case How::keypad:
          QTest::keyClick(cash, step.text[0], Qt::KeypadModifier);
          break;
        case How::clear:
          cash->selectAll();
          QTest::keyClick(cash, Qt::Key_Backspace);
          break;
      }
    }
    EXPECT_EQ(cash->text(), QString::fromUtf8(c.shows));
    EXPECT_EQ(screen.state().cash(), QString::fromUtf8(c.shows).toDouble());
    EXPECT_EQ(find<QLineEdit>(screen, "cambio")->text(), QString::fromUtf8(c.change));
    EXPECT_EQ(noticeTexts(), c.said);
  }
}

TEST_F(CheckoutScreen, TabsReachTheConfirmationOnlyAfterACommit) {
  pos::CheckOutScreen screen;
  screen.show();
  auto tab = [&](int page) {
    return find<QToolButton>(screen, QStringLiteral("checkoutTab_%1").arg(page).toLatin1().constData());
  };
  EXPECT_FALSE(tab(2)->isEnabled());
  screen.controller().onPageChanged(2, true);  // what a tap would ask
  EXPECT_FALSE(find<ui::SlidingPages>(screen, "checkoutPages")->isSliding());
  for (int page : {1, 0}) {
    QTest::mouseClick(tab(page), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen.controller().currentPage() == page; })) << page;
    EXPECT_EQ(find<QStackedWidget>(screen, "checkoutPages")->currentIndex(), page);
  }
  EXPECT_TRUE(testsupport::runTask(screen.mayPop()));
}

}  // namespace
