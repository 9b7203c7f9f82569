// The open sale, its lines and totals, and the payment surcharge.
#include "pos/cart_controller.h"

#include "db/document_numbers.h"
#include "pos/saved_carts.h"

#include "pos_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using pos::Cart;
using pos::CartController;
using postest::kWhen;

// Two ways a change of the open sale fails after its lines are written; each
// trigger is named "failing", to be dropped after the step.
const struct StepFailure {
  const char* name;
  // Both triggers fire on an update of ventasp, the sale's header row, so line writes made earlier
  // in the step have to be undone. The second one changes nothing unless a cajas row exists, so
  // tests that use it create a till first.
  const char* trigger;
} kStepFailures[] = {
    {"write refused", "CREATE TRIGGER failing BEFORE UPDATE ON ventasp BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"},
    // The till's tax rate turns unreadable: the totals cannot be recomputed.
    {"totals after the write",
     "CREATE TRIGGER failing AFTER UPDATE ON ventasp BEGIN UPDATE cajas SET porcentaje_iva = x'01'; END"},
};

class CartControllerTest : public postest::PosTest {
 protected:
  CartController& controller() { return CartController::instance(); }

  // Inserts a header directly, bypassing the controller. Status "A" is an open sale and "C" a
  // closed one; till, login and company decide whether the controller takes it for the current
  // user.
  void sale(qint64 id, const char* caja, const char* login, const char* status = "A", const char* empresa = "001") {
    db::VentaspCompanion c = db::VentaspCompanion::insert({.empresaId = QString::fromLatin1(empresa), .id = id,
                                                          .fecha = kWhen, .caja = QString::fromLatin1(caja),
                                                          .tipotrx = "01", .idLogin = QString::fromLatin1(login),
                                                          .updatedAt = kWhen});
    c.status = QString::fromLatin1(status);
    database->insert(database->ventasp(), c);
  }
  // Stores the amounts as given and computes nothing: a test that relies on subtotal or total must
  // pass figures that agree with quantity, price and discount.
  void line(qint64 id, qint64 linea, const char* producto, double cantidad, const char* fraccion = "F",
            double precio = 1.0, double descuento = 0.0, double subtotal = 0.0, double total = 0.0) {
    db::Ventasp1Companion c = db::Ventasp1Companion::insert(
        {.empresaId = "001", .id = id, .linea = linea, .producto = QString::fromLatin1(producto), .updatedAt = kWhen});
    c.cantidad = cantidad;
    c.fraccion = QString::fromLatin1(fraccion);
    c.precio = precio;
    c.descuento = descuento;
    c.subtotal = subtotal;
    c.total = total;
    c.impuesto = std::optional<bool>(true);
    database->insert(database->ventasp1(), c);
  }
  // Returns a reference into the controller's own list, so look the line up again after a change
  // instead of keeping it. A missing product throws, which fails the test instead of reading past
  // the end.
  const Cart& cartLine(const char* code) {
    for (const Cart& c : *controller().carts()) {
      if (c.product.producto() == QLatin1String(code)) return c;
    }
    throw std::runtime_error("no line");
  }
};

TEST_F(CartControllerTest, OpenSaleIsFoundOrCreatedWithTheCompanysNextId) {
  // No user row: till "001"; no till row: type "01", no surcharge code.
  EXPECT_EQ(controller().ensureActiveVenta(), 1);
  auto created = header(1);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->caja, QStringLiteral("001"));
  EXPECT_EQ(created->tipotrx, QStringLiteral("01"));
  EXPECT_EQ(created->tiporecargo, QString());
  EXPECT_EQ(created->status, QStringLiteral("A"));
  EXPECT_EQ(created->estado, QStringLiteral("P"));
  EXPECT_EQ(created->idLogin, QStringLiteral("ana"));
  EXPECT_EQ(created->npersonas, 0);
  EXPECT_EQ(controller().ensureActiveVenta(), 1);  // found again, nothing inserted
  EXPECT_EQ(database->select(database->ventasp()).get().size(), 1u);

  // Sales of other tills, logins, states and companies: the id continues
  // after the company's highest.
  sale(7, "009", "luis", "C");
  sale(40, "001", "ana", "C", "002");
  user("005");
  till("005", 15);
  // The user now works at till "005", so sale 1 of till "001" no longer fits. The highest id of
  // company "001" is 7, which gives 8; the 40 belongs to company "002" and does not count.
  EXPECT_EQ(controller().ensureActiveVenta(), 8);
  EXPECT_EQ(controller().cajaCodigo(), QStringLiteral("005"));
  EXPECT_EQ(header(8)->tipotrx, QStringLiteral("FA"));
  EXPECT_EQ(header(8)->tiporecargo, QStringLiteral("R1"));
}

TEST_F(CartControllerTest, TwoOpenSalesLeftBehindDoNotBlockTheCashier) {
  producto("A");
  sale(3, "001", "ana");
  sale(5, "001", "ana");
  line(3, 1, "A", 4);
  line(5, 1, "A", 1);
  CartController& c = controller();
  // Both sales fit the user and till, and the higher id wins. The quantity of 1 below proves the
  // lines come from sale 5, since sale 3 holds 4.
  EXPECT_EQ(c.ensureActiveVenta(), 5);  // the newest, the one the cart shows
  ASSERT_EQ(c.carts()->size(), 1u);
  EXPECT_EQ(c.carts()->front().quantity, 1);

  // Once the sale is closed, the next load finds nothing open for the cart.
  database->rawExecute("UPDATE ventasp SET status = 'C'");
  // The sale was closed behind the controller's back, so its state is dropped before loading
  // again. The load then gives an empty cart, and the next sale continues after 5.
  c.clearCart();
  c.fetchData();
  EXPECT_TRUE(c.carts()->empty());
  EXPECT_EQ(c.ensureActiveVenta(), 6);
}

// A controller whose first load did not run: an add or a park works on the
// stored sale, never on an empty cart that would drop the stored lines.
TEST_F(CartControllerTest, AnUnloadedCartIsLoadedBeforeItIsChanged) {
  product("A", 2);
  product("B", 3);
  sale(1, "001", "ana");
  line(1, 1, "A", 4, "C", 2, 0, 8, 8);
  CartController unloaded(*database);
  // No value here means "not loaded", which is not the same as a loaded cart without lines.
  // Treating it as empty would let the next write drop the stored line of A.
  EXPECT_FALSE(unloaded.carts());
  unloaded.agregarProductoAlCarrito(product("B", 3), Cart::caja(), 1);
  ASSERT_EQ(unloaded.carts()->size(), 2u);
  unloaded.syncCartToDatabase();
  EXPECT_EQ(storedLines(1).size(), 2u);
  // The stored 4 x 2 of A plus one B at 3. There is no till row, hence no tax.
  EXPECT_EQ(header(1)->neto, 8 + 3);

  // A second controller that has loaded nothing: parking must fetch the sale itself, or the parked
  // copy would lack both lines.
  CartController parking(*database);
  pos::SavedCarts::guardar(parking, false, QString());
  const auto& t = database->carttemp();
  EXPECT_EQ(database->select(t).where(t.id.eq(1)).get().size(), 2u);
}

TEST_F(CartControllerTest, LoadingTheOpenSaleBuildsLinesForTheUsersTill) {
  user("005");
  // The till decides where prices and stock come from: price list "03" and warehouse "B2", which
  // the rows below match.
  till("005", 12, "03", "B2");
  producto("A", 12);
  precio("A", 24, 5, "03");
  precio("A", 99, 0, "01");  // another price list: not used
  stock("A", 30, "B2");
  producto("B");
  sale(3, "005", "ana");
  sale(4, "005", "ana", "C");
  line(3, 1, "A", 2, "F");
  line(3, 2, "GONE", 1);  // product left the catalogue
  line(3, 3, "B", 1.5, "X");
  line(4, 1, "B", 9);  // closed sale: not loaded

  // The session map holds no till: the user's till is the one of the sale.
  const std::vector<Cart> carts = Cart::getFromDatabase(*database);
  // Of the three lines in sale 3, the one whose product is gone is skipped and the other two keep
  // their order.
  ASSERT_EQ(carts.size(), 2u);
  EXPECT_EQ(carts[0].product.producto(), QStringLiteral("A"));
  EXPECT_EQ(carts[0].selectedSize, Cart::fraccion());
  EXPECT_EQ(carts[0].quantity, 2);
  EXPECT_EQ(carts[0].product.precio(), 24);
  EXPECT_EQ(carts[0].product.descto(), 5);
  // 30 fractions at 12 per package are 2 packages (24) and 6 left over.
  EXPECT_EQ(carts[0].product.stockDescripcion(), QStringLiteral("2 Uni y 6 Fr"));
  // The stored letter "X" is not "F", and such a line loads as a package.
  EXPECT_EQ(carts[1].selectedSize, Cart::caja());
  EXPECT_EQ(carts[1].product.precio(), 0);  // no price row in the till's list

  // The open sale belongs to "ana", so another login at the same company gets no lines from it.
  session("001", "luis");
  EXPECT_TRUE(Cart::getFromDatabase(*database).empty());
}

TEST_F(CartControllerTest, AddingMergesIntoOneStoredLinePerProduct) {
  const pos::Product a = product("A", 10);
  const pos::Product b = product("B", 4, 0, 100, 12);
  CartController& c = controller();
  EXPECT_TRUE(c.carts() && c.carts()->empty());
  EXPECT_FALSE(c.isLoading());

  EXPECT_TRUE(c.agregarProductoAlCarrito(a, Cart::fraccion(), 1));
  EXPECT_TRUE(c.agregarProductoAlCarrito(a, Cart::fraccion(), 1));
  auto lines = storedLines(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].linea, 1);
  EXPECT_EQ(lines[0].cantidad, 2);
  EXPECT_EQ(c.carts()->size(), 1u);
  EXPECT_EQ(cartLine("A").quantity, 2);

  // A package line stays a package line whatever size is given.
  EXPECT_TRUE(c.agregarProductoAlCarrito(b, Cart::caja(), 1));
  EXPECT_TRUE(c.agregarProductoAlCarrito(b, Cart::fraccion(), 1));
  lines = storedLines(1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].fraccion, QStringLiteral("C"));
  EXPECT_EQ(lines[1].cantidad, 2);
  EXPECT_EQ(lines[1].precio, 4);
  EXPECT_EQ(cartLine("B").selectedSize, Cart::caja());
  EXPECT_EQ(header(1)->neto, 20 + 8);  // no till row: no tax

  // A removed first line does not give its number again.
  c.eliminarDelCarrito(cartLine("A"));
  const pos::Product d = product("D", 1);
  database->rawExecute("UPDATE ventasp1 SET linea = 3 WHERE producto = 'B'");
  EXPECT_TRUE(c.agregarProductoAlCarrito(d, Cart::fraccion(), 1));
  lines = storedLines(1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].producto, QStringLiteral("D"));
  EXPECT_EQ(lines[1].linea, 4);
}

TEST_F(CartControllerTest, PricelessProductsAreRefusedOnAddAndDroppedOnWrite) {
  const pos::Product free = product("F", 0);
  CartController& c = controller();
  EXPECT_FALSE(c.agregarProductoAlCarrito(free, Cart::fraccion(), 1));
  ASSERT_EQ(notices->shown.size(), 1u);
  EXPECT_EQ(notices->shown[0].title, QStringLiteral("Producto sin precio"));
  EXPECT_EQ(notices->shown[0].message,
            QStringLiteral("El producto F no tiene precio configurado y no puede agregarse a la venta."));
  EXPECT_TRUE(c.carts()->empty());
  EXPECT_TRUE(storedLines(1).empty());
  // The refusal comes after the sale is opened, so the header stays although no line was written.
  EXPECT_TRUE(header(1));  // the open sale exists from then on

  // Two lines lose their price: the next write drops both, in cart order.
  c.agregarProductoAlCarrito(product("X", 3), Cart::fraccion(), 1);
  c.agregarProductoAlCarrito(product("Y", 3), Cart::fraccion(), 1);
  c.agregarProductoAlCarrito(product("Z", 3), Cart::fraccion(), 1);
  precio("Z", 0);
  precio("X", 0);
  // The cart holds the prices it loaded, so the zeroed ones count only after this reload. The
  // write that follows then finds X and Z without a price and leaves Y, worth 3.
  c.fetchData();
  c.syncCartToDatabase();
  // Z lost its price first, yet X is named first: the list follows the cart, not the order of the
  // price changes.
  EXPECT_EQ(notices->shown.back().message,
            QStringLiteral("Se retiraron de la venta por no tener precio configurado: X, Z"));
  ASSERT_EQ(c.carts()->size(), 1u);
  ASSERT_EQ(storedLines(1).size(), 1u);
  EXPECT_EQ(storedLines(1)[0].producto, QStringLiteral("Y"));
  EXPECT_EQ(c.totalVenta(), 3);
}

// A step that drops priceless lines tells the cashier only once it is
// stored: rolled back, the lines are still in the sale and nothing is said.
TEST_F(CartControllerTest, ARolledBackChangeSaysNothingOfTheLinesItDropped) {
  user("001");
  till("001", 0);
  CartController& c = controller();
  c.agregarProductoAlCarrito(product("X", 3), Cart::fraccion(), 1);
  c.agregarProductoAlCarrito(product("Y", 3), Cart::fraccion(), 1);
  const qint64 venta = *c.activeVentaId();
  precio("X", 0);
  // Loading alone keeps X in the cart with its price of 0; it is the write that drops it. That is
  // why both lines are still there after each failed write below.
  c.fetchData();
  const QString dropped = QStringLiteral("Se retiraron de la venta por no tener precio configurado: X");
  for (const StepFailure& failure : kStepFailures) {
    SCOPED_TRACE(failure.name);
    database->rawExecute(QString::fromLatin1(failure.trigger));
    notices->shown.clear();
    EXPECT_ANY_THROW(c.syncCartToDatabase());
    EXPECT_EQ(notices->shown.size(), 0u);
    // The cart in memory must go back along with the database. If X were missing here but still
    // stored, the screen and the sale would disagree.
    EXPECT_EQ(c.carts()->size(), 2u);
    EXPECT_EQ(storedLines(venta).size(), 2u);
    database->rawExecute(QStringLiteral("DROP TRIGGER failing"));
    // Puts the rate back to the 0 set at the start, whether or not the rollback already undid the
    // trigger's change, so the next round starts from a readable till.
    database->rawExecute(QStringLiteral("UPDATE cajas SET porcentaje_iva = 0"));
  }

  // The same change stored: said once, after the write.
  c.syncCartToDatabase();
  ASSERT_EQ(notices->shown.size(), 1u);
  EXPECT_EQ(notices->shown[0].message, dropped);
  EXPECT_EQ(storedLines(venta).size(), 1u);

  // Inside a larger step that then fails, the inner step's notice goes too.
  c.agregarProductoAlCarrito(product("Z", 3), Cart::fraccion(), 1);
  precio("Z", 0);
  c.fetchData();
  notices->shown.clear();
  // The inner write succeeds and drops Z, but it is part of the outer step. Its notice must wait
  // for that step to be stored, and the exception discards it; the two lines left are Y and Z.
  EXPECT_ANY_THROW(c.asOneStep([&] {
    c.syncCartToDatabase();
    throw std::runtime_error("disco lleno");
  }));
  EXPECT_TRUE(notices->shown.empty());
  EXPECT_EQ(storedLines(venta).size(), 2u);
}

TEST_F(CartControllerTest, DuplicateStoredLinesMergeIntoTheLowestLine) {
  user("001");
  till("001", 10);
  producto("A");
  producto("B");
  sale(1, "001", "ana");
  line(1, 1, "B", 1, "C", 2, 0, 2, 2.2);
  line(1, 2, "A", 1, "C", 10, 20, 8, 8.8);
  line(1, 5, "A", 3, "C", 10, 50, 15, 16.5);
  CartController& c = controller();
  // Selects sale 1 as the active one, on which the merge below works.
  c.ensureActiveVenta();
  c._consolidarLineasDuplicadasEnBD("001");
  const auto lines = storedLines(1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].linea, 2);
  EXPECT_EQ(lines[1].cantidad, 4);
  EXPECT_DOUBLE_EQ(lines[1].precio, 10);
  EXPECT_DOUBLE_EQ(lines[1].descuento, 20);
  EXPECT_DOUBLE_EQ(lines[1].subtotal, 32);          // 40 less 20 %
  EXPECT_NEAR(lines[1].imptosvlr, 3.2, 1e-12);      // the kept line's tax ratio
  EXPECT_NEAR(lines[1].total, 35.2, 1e-12);
  EXPECT_EQ(lines[1].fraccion, QStringLiteral("C"));
}

TEST_F(CartControllerTest, LineControlsFollowStockAndRewriteTheSale) {
  CartController& c = controller();
  // Price 24 a package, no discount, stock 3 and 12 fractions to the package. Starting at 2 leaves
  // room for exactly one increment.
  c.agregarProductoAlCarrito(product("A", 24, 0, 3, 12), Cart::caja(), 2);
  c.applyRecargo(5);
  EXPECT_EQ(c.recargoPorcentaje(), 5);

  c.increment(cartLine("A"));  // 2 below stock 3: up, surcharge gone
  EXPECT_EQ(cartLine("A").quantity, 3);
  EXPECT_EQ(c.recargoPorcentaje(), 0);
  EXPECT_EQ(storedLines(1)[0].cantidad, 3);
  c.increment(cartLine("A"));  // at stock: nothing
  EXPECT_EQ(cartLine("A").quantity, 3);
  EXPECT_FALSE(c.increaseAble(cartLine("A")));

  c.setCartItemSize(cartLine("A"), Cart::fraccion());  // same quantity, now fractions
  auto stored = storedLines(1)[0];
  EXPECT_EQ(stored.cantidad, 3);
  EXPECT_EQ(stored.fraccion, QStringLiteral("F"));
  // 24 / 12 = 2 a fraction. The quantity is not converted, so three packages become three
  // fractions and the net falls to 3 x 2 = 6.
  EXPECT_DOUBLE_EQ(stored.precio, 2);
  EXPECT_DOUBLE_EQ(stored.numfra, 12);
  EXPECT_DOUBLE_EQ(header(1)->neto, 6);

  c.decrement(cartLine("A"));
  c.decrement(cartLine("A"));
  c.decrement(cartLine("A"));  // at 1: nothing
  EXPECT_EQ(cartLine("A").quantity, 1);
  // Adds 0.5 and then 1, which merge to 1.5. One step down gives 0.5: a line above 1 may end below
  // it, while a line at exactly 1 stays, as A does above.
  c.agregarProductoAlCarrito(product("B", 1), Cart::caja(), 0.5);
  c.agregarProductoAlCarrito(product("B", 1), Cart::caja(), 1);
  c.decrement(cartLine("B"));
  EXPECT_EQ(cartLine("B").quantity, 0.5);
}

TEST_F(CartControllerTest, RemovingTheLastLineEmptiesTheSale) {
  CartController& c = controller();
  c.agregarProductoAlCarrito(product("A", 5), Cart::caja(), 1);
  c.agregarProductoAlCarrito(product("B", 7), Cart::caja(), 1);
  c.eliminarDelCarrito(cartLine("A"));
  EXPECT_EQ(c.totalVenta(), 7);
  // Removing the final line must also rewrite the header; otherwise the sale would keep a net of 7
  // with no lines to account for it.
  c.eliminarDelCarrito(cartLine("B"));
  EXPECT_TRUE(storedLines(1).empty());
  EXPECT_EQ(header(1)->neto, 0);
  EXPECT_EQ(c.totalVenta(), 0);
  c.fetchData();  // the removed lines do not come back
  EXPECT_TRUE(c.carts()->empty());
}

// Whatever fails in a change of the sale, before its writes or after them,
// the controller still holds what the database holds: the lines, the
// surcharge their stored prices carry, and the totals of the stored sale.
TEST_F(CartControllerTest, AChangeThatFailsLeavesTheCartAsStored) {
  // With a rate of 0 the sale's total equals its stored net, which the comparison at the end of
  // each round relies on. The row also gives the second failure something to spoil.
  till("001", 0);
  CartController& c = controller();
  c.agregarProductoAlCarrito(product("C", 4), Cart::caja(), 1);
  // Parked before the loop starts, so that the last change has an id to take back.
  const qint64 parked = pos::SavedCarts::guardar(c, false, QStringLiteral("mesa 1"));

  const struct Change {
    const char* name;
    // Calls cartLine when it runs, not when the table is built, because each round builds a new
    // cart.
    std::function<void()> run;
  } changes[] = {
      {"increment", [&] { c.increment(cartLine("A")); }},
      {"decrement", [&] { c.decrement(cartLine("A")); }},
      {"size", [&] { c.setCartItemSize(cartLine("A"), Cart::fraccion()); }},
      {"remove", [&] { c.eliminarDelCarrito(cartLine("B")); }},
      {"add", [&] { c.agregarProductoAlCarrito(product("A", 100, 0, 100, 12), Cart::caja(), 1); }},
      {"surcharge", [&] { c.applyRecargo(20); }},
      {"no surcharge", [&] { c.clearRecargo(); }},
      {"parked cart taken back", [&] { pos::SavedCarts::recuperar(c, parked); }},
  };
  for (const StepFailure& failure : kStepFailures) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(failure.name) + ", " + change.name);
      ASSERT_TRUE(c.agregarProductoAlCarrito(product("A", 100, 0, 100, 12), Cart::caja(), 2));
      ASSERT_TRUE(c.agregarProductoAlCarrito(product("B", 10), Cart::caja(), 1));
      // Applied after both adds, so the stored prices carry the 10 % when the change starts. A
      // change that clears or replaces the surcharge and then fails must bring it back.
      c.applyRecargo(10);
      const qint64 venta = *c.activeVentaId();
      // Installed only now, since the set-up above also updates the header and would fail itself.
      database->rawExecute(QString::fromLatin1(failure.trigger));

      EXPECT_ANY_THROW(change.run());

      database->rawExecute(QStringLiteral("DROP TRIGGER failing"));
      database->rawExecute(QStringLiteral("UPDATE cajas SET porcentaje_iva = 0"));
      const auto lines = storedLines(venta);
      // Equal counts, together with a matching cart line for each stored one, show that both sides
      // hold the same products.
      EXPECT_EQ(c.carts()->size(), lines.size());
      for (const db::Ventasp1Data& stored : lines) {
        SCOPED_TRACE(stored.producto.toStdString());
        const auto line = std::find_if(c.carts()->begin(), c.carts()->end(),
                                       [&](const Cart& l) { return l.product.producto() == stored.producto; });
        if (line == c.carts()->end()) {
          ADD_FAILURE() << "a stored line the cart does not hold";
          // Skips the comparisons that would otherwise dereference the end iterator.
          continue;
        }
        EXPECT_EQ(line->quantity, stored.cantidad);
        EXPECT_EQ(line->fraccionLetter(), stored.fraccion);
        // Recomputes the price from the surcharge the controller holds now and divides it down to
        // the stored unit. If memory kept the failed change's surcharge, the result would differ
        // from the stored price.
        const auto pd = c.precioYDescuentoEfectivo(*line, "001", line->product.descto(), line->product.precio());
        EXPECT_DOUBLE_EQ(pd.precioEfec / pos::LinePricing::divisor(*line), stored.precio);  // the same surcharge
      }
      EXPECT_EQ(c.totalVenta(), header(venta)->neto);

      database->rawExecute(QStringLiteral("DELETE FROM ventasp1"));
      database->rawExecute(QStringLiteral("DELETE FROM ventasp"));
      // The rows were deleted directly, so the controller must forget the old sale too before the
      // next round opens a new one.
      c.clearCart();
    }
  }
}

TEST_F(CartControllerTest, TotalsFollowTheTillsCurrentTaxRate) {
  user("001");
  till("001", 12);
  CartController& c = controller();
  c.agregarProductoAlCarrito(product("A", 10), Cart::caja(), 1);
  EXPECT_DOUBLE_EQ(c.ivaVenta(), 1.2);
  till("001", 15);
  // Recomputed at the new rate: 10 + 15 % = 11.5. The line keeps the 1.2 it was written with,
  // since this call refreshes the totals and does not rewrite the line.
  EXPECT_DOUBLE_EQ(c._calculateFromDbOrCart(), 11.5);
  EXPECT_DOUBLE_EQ(c.ivaVenta(), 1.5);
  EXPECT_DOUBLE_EQ(storedLines(1)[0].imptosvlr, 1.2);  // stored tax stays

  c.clearCart();
  EXPECT_EQ(c.totalVenta(), 0);
  EXPECT_TRUE(c.carts()->empty());
}

TEST_F(CartControllerTest, PaymentFormSurchargeAppliesAndClears) {
  formaPago("TC", "T", 5);
  // Has a percentage of 9 but type "E", and the loop below expects no surcharge from it: the
  // percentage alone is not enough.
  formaPago("EF", "E", 9);
  formaPago("CR", "N", 0);
  CartController& c = controller();
  c.agregarProductoAlCarrito(product("A", 10, 8), Cart::caja(), 1);
  c.seleccionarFormaPago("TC");
  // The surcharge first eats into the discount: 8 - 5 = 3 %, so the price stays 10 and the total
  // is 10 less 3 %, 9.7.
  EXPECT_DOUBLE_EQ(storedLines(1)[0].descuento, 3);
  EXPECT_DOUBLE_EQ(storedLines(1)[0].precio, 10);
  EXPECT_DOUBLE_EQ(c.totalVenta(), 9.7);
  for (const char* none : {"EF", "CR", "??", ""}) {
    // Puts the surcharge back first, so each form in the list, the unknown and the empty one
    // included, has something to clear. The discount must then return to 8.
    c.seleccionarFormaPago("TC");
    c.seleccionarFormaPago(none);
    EXPECT_EQ(c.recargoPorcentaje(), 0) << none;
    EXPECT_DOUBLE_EQ(storedLines(1)[0].descuento, 8) << none;
  }
  // A negative percentage counts as none instead of becoming an extra discount.
  c.applyRecargo(-3);
  EXPECT_EQ(c.recargoPorcentaje(), 0);
}

TEST_F(CartControllerTest, PaymentRowsAreMergedAndTheChangeStored) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, double>> pagos;
    double cambio;
    // Zero when the payments cover the net of 15.5, otherwise the shortfall as a negative number:
    // 10 paid gives -5.5. An excess goes to cambio, so 20 paid gives 4.5 there and 0 here.
    double result;
  };
  // In the last case the EF rows add up to 15.007, stored as 15.01, and the zero TC row is
  // dropped. With the 0.5 that makes 15.51, so the change is 0.01.
  const Case cases[] = {
      {"overpaid", {{"EF", 20.0}}, 4.5, 0},
      {"short", {{"EF", 10.0}}, 0, -5.5},
      {"exact", {{"EF", 10.0}, {"TC", 5.5}}, 0, 0},
      {"merged and cleaned", {{"EF", 10.004}, {"TC", 0}, {"EF", 5.003}, {"TC", 0.5}}, 0.01, 0},
  };
  qint64 id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sale(++id, "001", "x", "C");
    db::VentaspCompanion neto;
    neto.neto = 15.5;
    database->update(database->ventasp(), database->ventasp().id.eq(id), neto);
    qint64 linea = 0;
    for (const auto& [form, monto] : c.pagos) {
      database->insert(database->ventasp2(),
                       db::Ventasp2Companion::insert({.empresaId = "001", .id = id, .linea = ++linea,
                                                      .formaspago = form, .monto = monto, .updatedAt = kWhen}));
    }
    EXPECT_DOUBLE_EQ(controller().repararFormasPagoVenta(id), c.result);
    EXPECT_DOUBLE_EQ(header(id)->cambio, c.cambio);
  }
  const auto& t = database->ventasp2();
  const auto rows = database->select(t).where(t.id.eq(id)).orderBy({t.linea.asc()}).get();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].linea, 1);
  EXPECT_DOUBLE_EQ(rows[0].monto, 15.01);
  EXPECT_EQ(rows[1].linea, 4);

  // An unchanged change is not written again; an unknown sale changes nothing.
  const QDateTime before = header(id)->updatedAt;
  // Plants a time no real write would give, so a header written again without need would show up
  // as a changed value.
  database->rawExecute("UPDATE ventasp SET updated_at = 1 WHERE id = ?", {id});
  controller().repararFormasPagoVenta(id);
  EXPECT_EQ(header(id)->updatedAt.toSecsSinceEpoch(), 1);
  EXPECT_NE(before.toSecsSinceEpoch(), 1);
  EXPECT_EQ(controller().repararFormasPagoVenta(999), 0.0);
}

TEST_F(CartControllerTest, CheckoutWritesTheCartThenOpensTheCheckoutPage) {
  int made = 0;
  // Counts how often the page is built, so the test sees that checkout opens it once.
  navigator->registerPage(CartController::kCheckoutPage, [&] {
    ++made;
    return new QWidget;
  });
  CartController& c = controller();
  c.agregarProductoAlCarrito(product("A", 5), Cart::caja(), 1);
  // Deleted behind the controller, whose cart in memory still holds A; opening checkout without
  // writing first would leave the sale without lines.
  database->rawExecute("DELETE FROM ventasp1");  // the write puts the line back
  testsupport::runTask(c.goToCheckout());
  EXPECT_EQ(storedLines(1).size(), 1u);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(navigator->history, QStringList{QStringLiteral("push:check_out")});
}

}  // namespace
