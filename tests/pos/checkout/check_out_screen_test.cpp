// The checkout screen driven as a cashier does: registrations, customer
// search, cash, the pay button, the back guard and the confirmation page.
#include "pos/checkout/check_out_screen.h"
#include "pos/checkout/pos_pages.h"
#include "ui/sliding_pages.h"

#include "checkout_fixture.h"

#include "support/run_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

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

// A comma for the decimal point, typed key by key or set in one go, is
// refused in words; the field shows the cash taken, and the decimals typed
// after the comma never join the whole part ("12,5" is no 125 of cash).
TEST_F(CheckoutScreen, ACommaInTheCashIsRefusedInWordsAndNeverJoinsTheDigits) {
  const QString rule = QStringLiteral("Escriba los decimales con punto, sin comas (10.5).");
  const struct Case {
    const char* name;
    const char* before;  // typed first
    bool keys;           // typed key by key, or set in one go (pasted, or through accessibility)
    const char* text;
    const char* kept;  // the field afterwards, and the cash
    const char* change;
  } cases[] = {
      {"typed into an empty field", "", true, "12,5", "5", ""},
      {"typed after an amount", "12", true, ",5", "5", ""},
      {"set into an empty field", "", false, "12,5", "", ""},
      {"set over an amount", "20", false, "12,5", "20", "10.00"},
  };
  sale(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices->shown.clear();
    pos::CheckOutScreen screen;
    auto* cash = openPayment(screen);
    QTest::keyClicks(cash, QString::fromLatin1(c.before));
    if (c.keys) {
      QTest::keyClicks(cash, QString::fromLatin1(c.text));
    } else {
      cash->setText(QString::fromLatin1(c.text));
    }
    ASSERT_EQ(screen.state().total(), 10.0);
    EXPECT_TRUE(noticeTexts().contains(rule)) << noticeTexts().join(" | ").toStdString();
    EXPECT_EQ(cash->text(), QString::fromLatin1(c.kept));
    EXPECT_EQ(screen.state().cash(), QString::fromLatin1(c.kept).toDouble());
    EXPECT_EQ(find<QLineEdit>(screen, "cambio")->text(), QString::fromLatin1(c.change));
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
