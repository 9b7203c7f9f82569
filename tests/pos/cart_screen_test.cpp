// The cart tab driven as a cashier would.
#include "pos/cart_screen.h"

#include "pos/cart_animations.h"
#include "pos/cart_controller.h"
#include "pos/proforma_screen.h"

#include "pos_fixture.h"
#include "support/run_task.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

using pos::Cart;
using pos::CartController;

// What the cart shows, in the order shown: each card's name, texts, size and
// control looks, then the billing's amounts.
QStringList shown(pos::CartScreen& screen) {
  // Cards are read through the list's layout, so a card in the wrong place changes the result even
  // when its contents are right.
  QStringList out;
  if (auto* list = screen.findChild<QWidget*>(QStringLiteral("cartList"))) {
    for (int i = 0; i < list->layout()->count(); ++i) {
      QWidget* card = list->layout()->itemAt(i)->widget();
      // A layout item can be a spacer or a nested layout, and those have no widget to read.
      if (!card) continue;
      out << card->objectName();
      for (auto* label : card->findChildren<QLabel*>()) out << label->text();
      for (auto* size : card->findChildren<QComboBox*>()) out << size->currentText();
      // The style sheet is joined to the button's name, so two screens whose controls differ only
      // in look compare as different.
      for (auto* button : card->findChildren<QToolButton*>()) out << button->objectName() + button->styleSheet();
    }
  }
  for (const char* name : {"cartEmpty", "billingArticles", "billingSubtotal", "billingDescuento", "billingIva", "billingTotal"}) {
    auto* label = screen.findChild<QLabel*>(QString::fromLatin1(name));
    out << QString::fromLatin1(name) + QLatin1Char('=') + (label ? label->text() : QStringLiteral("<none>"));
  }
  return out;
}

class CartScreenTest : public postest::PosTest {
 protected:
  // W defaults to QWidget for tests that only ask whether something is there. The result is null
  // when no child has both that name and that type, which is how the tests check that a control is
  // absent.
  template <class W = QWidget>
  W* find(pos::CartScreen& screen, const QString& name) {
    return screen.findChild<W*>(name);
  }
  QString text(pos::CartScreen& screen, const QString& name) {
    auto* label = find<QLabel>(screen, name);
    return label ? label->text() : QStringLiteral("<none>");
  }
};

TEST_F(CartScreenTest, EmptyCartShowsNoBillingAndNoPayButton) {
  user("005");
  till("005", 12);
  // The till's row is changed before the screen is built, because the title checked below carries
  // this description.
  database->rawExecute("UPDATE cajas SET descripcion = 'Caja Norte'");
  pos::CartScreen screen;
  EXPECT_TRUE(screen.title().startsWith(QStringLiteral("Venta (Caja Norte)")));
  EXPECT_EQ(text(screen, "cartEmpty"), QStringLiteral("No hay productos en el carrito"));
  EXPECT_FALSE(find(screen, "cartBilling"));
  EXPECT_FALSE(find(screen, "payButton"));
  EXPECT_TRUE(find(screen, "cartMenu"));
}

TEST_F(CartScreenTest, LineControlsBarcodeAndBilling) {
  user("005");
  till("005", 12);
  product("A", 24, 10, 2, 12);
  product("B", 3);
  database->rawExecute("UPDATE productos SET codbarra = '750' WHERE producto = 'A'");
  session();
  pos::CartScreen screen;
  screen.show();

  auto* field = find<QLineEdit>(screen, "barcodeField");
  ASSERT_TRUE(field);
  EXPECT_FALSE(field->accessibleName().isEmpty());
  // The stored barcode is "750" without blanks, so product A is found only if the blanks typed
  // around the code are dropped before the lookup.
  QTest::keyClicks(field, " 750 ");
  QTest::keyClick(field, Qt::Key_Return);
  // The field is emptied after a scan, so the next code does not run on from this one.
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_TRUE(notices->any(QStringLiteral("Producto agregado al carrito | Descuento aplicado: 10.00%")));
  // The package price of 24 is divided by the factor of 12, which gives 2.0000 for one unit.
  EXPECT_EQ(text(screen, "cartPrice_A"), QStringLiteral("$2.0000"));  // a fraction of 12
  EXPECT_EQ(text(screen, "cartQuantity_A"), QStringLiteral("1.0"));

  QTest::mouseClick(find<QAbstractButton>(screen, "cartIncrease_A"), Qt::LeftButton);
  EXPECT_EQ(text(screen, "cartQuantity_A"), QStringLiteral("2.0"));
  QTest::mouseClick(find<QAbstractButton>(screen, "cartIncrease_A"), Qt::LeftButton);  // at stock 2
  EXPECT_EQ(text(screen, "cartQuantity_A"), QStringLiteral("2.0"));

  auto* size = find<QComboBox>(screen, "cartSize_A");
  ASSERT_TRUE(size);
  // Emitting the signal runs what a choice in the list would run, without opening the popup. The
  // line goes from the unit price of 2 to the package price of 24 and keeps its quantity of 2.
  size->textActivated(Cart::caja());
  EXPECT_EQ(text(screen, "cartPrice_A"), QStringLiteral("$24.0000"));
  // 2 packages of 24 less 10 %, tax 12 %.
  EXPECT_EQ(text(screen, "billingSubtotal"), QStringLiteral("$48"));
  EXPECT_EQ(text(screen, "billingDescuento"), QStringLiteral("- $4.8000"));
  // The tax is taken after the discount: 48 less 4.80 leaves 43.20, 12 % of that is 5.184, and
  // 48.384 is shown as 48.38. Tax on the full 48 would give 48.96 instead.
  EXPECT_EQ(text(screen, "billingTotal"), QStringLiteral("$48.38"));
  EXPECT_TRUE(find(screen, "payButton"));

  field->setText("B");
  screen.submitBarcode();
  EXPECT_FALSE(find(screen, "cartSize_B"));  // factor 1: no size choice
  QTest::mouseClick(find<QAbstractButton>(screen, "cartDelete_A"), Qt::LeftButton);
  EXPECT_FALSE(find(screen, "cartLine_A"));
  // The count drops to B's single unit, and the check below shows that the removal reached the
  // stored lines as well as the screen.
  EXPECT_EQ(text(screen, "billingArticles"), QStringLiteral("1"));
  EXPECT_EQ(storedLines(1).size(), 1u);
}

// The screen follows each change of the sale in place: after every step it
// shows what a screen built afresh over the same cart shows.
TEST_F(CartScreenTest, ScansAndRemovalsShowWhatAFreshScreenShows) {
  user("005");
  till("005", 12);
  product("A", 24, 10, 3, 12);
  product("B", 3);
  product("C", 5, 0, 1);
  session();
  pos::CartScreen screen;
  screen.show();
  auto* field = find<QLineEdit>(screen, "barcodeField");
  // No barcode is set in this test, so the scans go by product code. They call submitBarcode
  // directly instead of pressing Return.
  auto scan = [&](const char* code) {
    field->setText(QString::fromLatin1(code));
    screen.submitBarcode();
  };
  auto click = [&](const char* name) { QTest::mouseClick(find<QAbstractButton>(screen, name), Qt::LeftButton); };
  // The fresh screen reads the same cart but has no history of updates, so a difference points to
  // a change the long-lived screen missed or applied wrongly. It is destroyed at the end of each
  // call and does not follow later steps.
  auto expectAsFresh = [&](const char* step) {
    pos::CartScreen fresh;
    EXPECT_EQ(shown(screen), shown(fresh)) << step;
  };

  scan("A");
  scan("B");
  scan("C");
  expectAsFresh("three new products");
  // The pointer is kept to show that a second scan updates the existing card. A rebuilt card could
  // look the same but would be another widget.
  QWidget* cardA = find(screen, "cartLine_A");
  scan("A");
  expectAsFresh("a product already in the cart");
  EXPECT_EQ(find(screen, "cartLine_A"), cardA);
  EXPECT_EQ(text(screen, "cartQuantity_A"), QStringLiteral("2.0"));
  // Articles counts units, not lines: two of A, one of B and one of C make 4.
  EXPECT_EQ(text(screen, "billingArticles"), QStringLiteral("4"));
  scan("C");  // at its stock: nothing changes
  expectAsFresh("a product at its stock");

  // The controls act on the line as it stands now, not as it was first shown.
  click("cartIncrease_A");
  // The stock is 3, so the step from 2 to 3 is allowed. A handler that still held the quantity of
  // 1 from when the card was first shown would give 2 here.
  EXPECT_EQ(text(screen, "cartQuantity_A"), QStringLiteral("3.0"));
  click("cartDecrease_A");
  EXPECT_EQ(text(screen, "cartQuantity_A"), QStringLiteral("2.0"));
  find<QComboBox>(screen, "cartSize_A")->textActivated(Cart::caja());
  expectAsFresh("a size chosen");

  click("cartDelete_A");
  EXPECT_FALSE(find(screen, "cartLine_A"));
  expectAsFresh("a removal");
  scan("A");  // back at the end of the list
  expectAsFresh("a removed product scanned again");

  // A product changed in the catalogue shows its new state after a refresh.
  database->rawExecute("UPDATE productos SET descripcion = 'Bebida' WHERE producto = 'B'");
  CartController::instance().fetchData();
  expectAsFresh("a product changed in the catalogue");
  // The comparison with a fresh screen would also pass if both still showed the old description,
  // so the new text is looked for by itself.
  EXPECT_TRUE(shown(screen).contains(QStringLiteral("Bebida")));

  // A was scanned again last and so stands at the end of the list. Its removal leaves no line, and
  // the cards and billing must give way to the empty message.
  click("cartDelete_B");
  click("cartDelete_C");
  click("cartDelete_A");
  expectAsFresh("the last line removed");
  EXPECT_EQ(text(screen, "cartEmpty"), QStringLiteral("No hay productos en el carrito"));
}

TEST_F(CartScreenTest, CardsFadeInAndThePayIconTravels) {
  CartController& cart = CartController::instance();
  cart.agregarProductoAlCarrito(product("A", 4), Cart::caja(), 2);
  QVariantAnimation* fade = cart.fadeAnimation();  // held half-way
  // Adding the product may have set the fade going, and start() does nothing to a running
  // animation, so it is stopped first. It must be started again before pause(), which Qt refuses
  // on a stopped animation.
  fade->stop();
  fade->start();
  fade->pause();
  fade->setCurrentTime(1000);
  pos::CartScreen screen;
  screen.resize(480, 800);
  screen.show();
  auto* pay = find<pos::PayButtonContent>(screen, "payButtonContent");
  ASSERT_TRUE(pay);
  // The card, the billing and "Pagar" follow the fade while it runs.
  for (QWidget* faded : {find(screen, "cartLine_A"), find(screen, "cartBilling"), find(screen, "payButton")->parentWidget()}) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(faded->graphicsEffect());
    ASSERT_TRUE(effect) << faded->objectName().toStdString();
    // An exact comparison works because the paused fade cannot advance between the two reads.
    EXPECT_EQ(effect->opacity(), fade->currentValue().toDouble());
  }
  // Setting the time to the full duration ends the fade. The card must then have no effect at all,
  // not one left at full opacity.
  fade->setCurrentTime(fade->duration());
  EXPECT_FALSE(find(screen, "cartLine_A")->graphicsEffect());

  // "Pagar" moves the icon to the right and brings it back when the move ends.
  const QPoint home = pay->iconPosition();
  QVariantAnimation* move = cart.animation();
  move->start();
  // Pausing and setting the time by hand makes the middle of the move the same on every machine,
  // however slow.
  move->pause();
  move->setCurrentTime(move->duration() / 2);
  EXPECT_GT(pay->iconPosition().x(), home.x());
  EXPECT_EQ(pay->iconPosition().y(), home.y());
  // The rest of the move runs on the event loop, so the test waits for the animation to stop
  // before it compares positions.
  move->resume();
  ASSERT_TRUE(testsupport::waitUntil([&] { return move->state() == QAbstractAnimation::Stopped; }));
  EXPECT_EQ(pay->iconPosition(), home);
}

TEST_F(CartScreenTest, QuoteFromTheMenuEmptiesTheCartAndOpensTheQuote) {
  auto prompter = std::make_shared<testsupport::RecordingPrompter>();
  prompter->answers = {1};  // "Guardar"
  // The prompter must be in the locator before guardarCarrito asks its question, as the answer is
  // taken from the prepared list.
  platform::ServiceLocator::instance().put<platform::Prompter>(prompter, {.permanent = true});
  CartController::instance().agregarProductoAlCarrito(product("A", 4), Cart::caja(), 2);
  pos::CartScreen screen;
  ASSERT_TRUE(find(screen, "cartLine_A"));

  screen.guardarCarrito(true);
  // The quote may open after guardarCarrito has returned, so the test waits for the first
  // navigation before it reads the page.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !navigator->history.isEmpty(); }));
  EXPECT_EQ(navigator->history, QStringList{QStringLiteral("push:proforma")});
  auto* quote = qobject_cast<pos::ProformaScreen*>(navigator->currentPage());
  ASSERT_TRUE(quote);
  // The quote must carry the cart's one line with its quantity of 2, although the cart itself is
  // empty by the end.
  ASSERT_EQ(quote->controller().lineas().size(), 1u);
  EXPECT_EQ(quote->controller().lineas()[0].cantidad, 2);
  EXPECT_TRUE(notices->any(QStringLiteral("Proforma guardada")));
  EXPECT_EQ(text(screen, "cartEmpty"), QStringLiteral("No hay productos en el carrito"));
}

}  // namespace
