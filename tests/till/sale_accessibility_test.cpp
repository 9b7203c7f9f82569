// A whole sale at the till read by a screen reader: the cashier goes from the
// cart to the checkout, pays, reaches the confirmation and starts a new sale
// in the program's window, and after each press, and again once the screen has
// settled, the reader walks the whole accessibility tree while it reads every
// update Qt sends. Under the sanitizers a read of a deleted widget ends the test.
// While the program's quit waits under its cover, neither the keyboard, nor a
// scanner, nor the reader's actions reach the till under it.
#include "pos/checkout/checkout_fixture.h"

#include "platform/stack_navigator.h"
#include "pos/checkout/check_out_screen.h"
#include "pos/checkout/pos_pages.h"
#include "shell/quit_guard.h"
#include "support/accessibility_client.h"
#include "support/run_task.h"
#include "till/full_app.h"
#include "till/till_pages.h"
#include "till/till_routes.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using testsupport::waitUntil;

class SaleAccessibilityTest : public checkouttest::CheckoutTest {
 protected:
  SaleAccessibilityTest() {
    auto& locator = platform::ServiceLocator::instance();
    locator.remove<platform::Navigator>({}, true);
    locator.put<platform::Navigator>(stack, {.permanent = true});
    till::registerTillPages(*stack);
    pos::registerPosPages(*stack);
    window->resize(480, 800);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack->widget());
  }
  ~SaleAccessibilityTest() override {
    window.reset();
    platform::ServiceLocator::instance().remove<platform::Navigator>({}, true);
  }

  testsupport::AccessibilityClient::Tree look(const char* step) { return reader.look(step); }
  // Looks right after the press, then once the events it started have run.
  void pressAndLook(const char* name, const char* step) {
    auto* button = visible<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
    look(step);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    look(step);
  }
  template <class W>
  W* visible(const char* name) {
    for (W* w : window->findChildren<W*>(QString::fromLatin1(name))) {
      if (w->isVisible()) return w;
    }
    return nullptr;
  }

  testsupport::AccessibilityClient reader;
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  std::shared_ptr<platform::StackNavigator> stack = std::make_shared<platform::StackNavigator>();
};

TEST_F(SaleAccessibilityTest, AReaderWalksTheWholeTreeAtEveryStepOfASale) {
  const qint64 venta = sale(25);
  stack->replaceAll(new till::FullApp(), till::routes::fullApp);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  look("shell");

  pressAndLook("navItem2", "cart tab");
  ASSERT_TRUE(waitUntil([&] { return visible<QWidget>("payButton") != nullptr; }));
  EXPECT_TRUE(look("cart").hasName(QStringLiteral("Pagar")));

  pressAndLook("payButton", "Pagar pressed");
  ASSERT_TRUE(waitUntil([&] { return visible<QPushButton>("procederPago") != nullptr; }));
  EXPECT_EQ(stack->currentRouteName(), QStringLiteral("check_out"));
  EXPECT_TRUE(look("checkout").hasName(QStringLiteral("Proceder al pago")));

  pressAndLook("procederPago", "to the payment");
  ASSERT_TRUE(waitUntil([&] { return visible<QLineEdit>("valorEfectivo") != nullptr; }));
  QTest::keyClicks(visible<QLineEdit>("valorEfectivo"), QStringLiteral("30"));
  look("cash typed");
  ASSERT_TRUE(waitUntil([&] {
    auto* pay = visible<QPushButton>("checkoutPay");
    return pay && pay->isEnabled();
  }));

  pressAndLook("checkoutPay", "paid");
  auto* checkout = qobject_cast<pos::CheckOutScreen*>(stack->currentPage());
  ASSERT_NE(checkout, nullptr);
  ASSERT_TRUE(waitUntil([&] { return checkout->controller().currentPage() == 2; }))
      << noticeTexts().join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(waitUntil([&] { return visible<QPushButton>("regresarCarrito") != nullptr; }));
  EXPECT_EQ(header(venta)->status, QStringLiteral("C"));
  EXPECT_TRUE(look("confirmation").hasName(QStringLiteral("Regresar al carrito")));

  pressAndLook("regresarCarrito", "back to the cart");
  ASSERT_TRUE(waitUntil([&] { return stack->currentRouteName() == till::routes::fullApp; }));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(cart().carts().has_value());
  EXPECT_TRUE(cart().carts()->empty());
  const auto tree = look("new sale");
  EXPECT_TRUE(tree.hasName(QStringLiteral("No hay productos en el carrito")));
  EXPECT_FALSE(tree.hasName(QStringLiteral("Regresar al carrito")));
  EXPECT_GT(reader.updates(), 0);
}

// The program's window with the till, its quit waiting for a post on its
// way: under the cover nothing takes a key (the keys come through the window,
// as the window system gives them), a scanner's code (its keys and Return,
// into the cart's field, which the cart gives the keyboard again after each
// scan), a screen reader's action ("Cerrar caja" on the tab not shown,
// "Pagar", "+") or its text into the cart's field.
TEST_F(SaleAccessibilityTest, UnderTheQuitsCoverNoKeyNoScanAndNoReadersActionReachesTheTill) {
  sale(25);
  stack->replaceAll(new till::FullApp(), till::routes::fullApp);
  new shell::QuitGuard(window.get(), window.get());
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  pressAndLook("navItem2", "cart tab");
  QLineEdit* field = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (field = visible<QLineEdit>("barcodeField")) != nullptr; }));
  QWindow* keys = window->windowHandle();
  const auto scan = [&] {
    QTest::keyClick(keys, 'P');
    QTest::keyClick(keys, '1');
    QTest::keyClick(keys, Qt::Key_Return);
  };
  const auto quantity = [&] {
    auto* shown = visible<QLabel>("cartQuantity_P1");
    return shown ? shown->text() : QString();
  };
  // Before the quit the scanner adds one more.
  field->setFocus();
  scan();
  ASSERT_EQ(quantity(), QStringLiteral("2.0"));

  // The cart's field as a reader holds it from before the quit.
  const QAccessible::Id fieldKept = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(field));
  const QString typed = field->text();
  std::optional<platform::ProgramQuit::Hold> onItsWay(platform::ProgramQuit::hold());
  EXPECT_FALSE(window->close());
  QWidget* cover = window->findChild<QWidget*>(QStringLiteral("quitWaiting"));
  ASSERT_TRUE(cover && cover->isVisible());
  const auto keyboardUnderTheCover = [&] {
    QWidget* focus = window->focusWidget();
    return focus && focus != cover && !cover->isAncestorOf(focus);
  };
  EXPECT_FALSE(keyboardUnderTheCover());
  for (int i = 1; i <= 30; ++i) {
    QTest::keyClick(keys, Qt::Key_Tab);
    ASSERT_FALSE(keyboardUnderTheCover()) << "Tab " << i << " gave the keyboard to "
                                          << window->focusWidget()->objectName().toStdString();
    QTest::keyClick(keys, Qt::Key_Space);
    scan();
  }
  field->setFocus();
  EXPECT_FALSE(keyboardUnderTheCover()) << "the cart's field took the keyboard under the cover";
  scan();
  for (const char* name : {"homeCerrarCaja", "payButton", "cartIncrease_P1"}) {
    auto* target = window->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(target, nullptr) << name;
    QAccessibleInterface* readerSees = QAccessible::queryAccessibleInterface(target);
    ASSERT_TRUE(readerSees && readerSees->actionInterface()) << name;
    readerSees->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
  }
  // Nor a reader's text into the cart's field (AT-SPI's SetTextContents, UI
  // Automation's value), through what it held or what it asks for now.
  for (QAccessibleInterface* readerSees :
       {QAccessible::accessibleInterface(fieldKept), QAccessible::queryAccessibleInterface(field)}) {
    if (!readerSees) continue;
    if (readerSees->editableTextInterface() && readerSees->textInterface()) {
      readerSees->editableTextInterface()->replaceText(0, readerSees->textInterface()->characterCount(),
                                                       QStringLiteral("P1"));
    }
    readerSees->setText(QAccessible::Value, QStringLiteral("P1"));
  }
  EXPECT_EQ(field->text(), typed);
  EXPECT_EQ(quantity(), QStringLiteral("2.0"));
  EXPECT_EQ(stack->currentRouteName(), till::routes::fullApp);
  look("under the quit's cover");

  onItsWay.reset();
  ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
}

}  // namespace
