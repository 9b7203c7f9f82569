// Parked carts and quotes.
#include "pos/saved_cart_flow.h"
#include "pos/saved_carts.h"

#include "pos/cart_controller.h"

#include "pos_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using pos::Cart;
using pos::CartController;
using pos::SavedCarts;

// Covers parking a cart, saving it as a quote and taking it back into the open sale.
// ScriptedDialogs stands in for the user: tests set notas and choice beforehand, and the flow
// reads them when it would ask. park() runs the save through the flow and catches the opened
// quote's number, while saved() reads the stored rows directly. The cart is a shared singleton, so
// each step starts from what the previous one left in it.
class ScriptedDialogs : public pos::SavedCartDialogs {
 public:
  QCoro::Task<std::optional<QString>> pedirNotas() override {
    ++asked;
    co_return notas;
  }
  QCoro::Task<std::optional<qint64>> elegirCarrito(std::vector<pos::SavedCartOption> options) override {
    offered = options;
    co_return choice;
  }
  // Empty until a test sets it, which the flow takes as a cancelled note dialog.
  std::optional<QString> notas;
  std::optional<qint64> choice;
  std::vector<pos::SavedCartOption> offered;
  int asked = 0;
};

class SavedCartsTest : public postest::PosTest {
 protected:
  // Ordered by line, so that index 0 in the tests is the first line added.
  std::vector<db::CarttempData> saved(qint64 id) {
    const auto& t = database->carttemp();
    return database->select(t).where(t.empresaId.eq("001") && t.id.eq(id)).orderBy({t.linea.asc()}).get();
  }
  // The note stays set for later calls, and opened keeps its old value unless the flow calls back.
  void park(bool proforma, const char* notas) {
    dialogs.notas = QString::fromLatin1(notas);
    testsupport::runTask(pos::SavedCartFlow::guardarCarrito(cart(), dialogs, proforma, [&](qint64 id) { opened = id; }));
  }
  CartController& cart() { return CartController::instance(); }
  ScriptedDialogs dialogs;
  std::optional<qint64> opened;
};

TEST_F(SavedCartsTest, ParkingCopiesTheLinesAndRemovesTheOpenSale) {
  user("002");
  till("002", 15);
  cart().agregarProductoAlCarrito(product("A", 24, 0, 100, 12), Cart::fraccion(), 3);
  cart().agregarProductoAlCarrito(product("B", 5, 10, 100, 1, true), Cart::caja(), 2);
  // Raises the open sale by 4 % to show that parking ignores it: the saved price has to be 24 / 12
  // = 2, not 2.08.
  cart().applyRecargo(4);

  // Cancelling the note writes nothing.
  testsupport::runTask(pos::SavedCartFlow::guardarCarrito(cart(), dialogs, false));
  EXPECT_TRUE(database->select(database->carttemp()).get().empty());
  EXPECT_EQ(cart().carts()->size(), 2u);

  park(false, "mesa 4");
  const auto rows = saved(1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].caja, QStringLiteral("002"));
  EXPECT_EQ(rows[0].idLogin, QStringLiteral("ana"));
  EXPECT_EQ(rows[0].fraccion, QStringLiteral("F"));
  EXPECT_DOUBLE_EQ(rows[0].precio, 2);   // no surcharge on saved carts
  EXPECT_DOUBLE_EQ(rows[0].numfra, 12);
  EXPECT_EQ(rows[1].fraccion, QStringLiteral("C"));
  // 2 x 5 less 10 % is 9. Tax at 15 % adds 1.35, for a total of 10.35.
  EXPECT_DOUBLE_EQ(rows[1].subtotal, 9);
  EXPECT_DOUBLE_EQ(rows[1].imptosvlr, 0.15 * 9);
  EXPECT_DOUBLE_EQ(rows[1].total, 9 + 0.15 * 9);
  EXPECT_DOUBLE_EQ(rows[1].numfra, 1);
  EXPECT_EQ(rows[1].notas, QStringLiteral("mesa 4"));
  EXPECT_EQ(rows[1].status, QStringLiteral("A"));
  // Header and lines must both go, or the parked goods would also remain as an open sale.
  EXPECT_TRUE(database->select(database->ventasp()).get().empty());
  EXPECT_TRUE(database->select(database->ventasp1()).get().empty());
  EXPECT_TRUE(cart().carts()->empty());
  EXPECT_EQ(cart().recargoPorcentaje(), 0);
  EXPECT_TRUE(notices->any(QStringLiteral("Carrito guardado")));
  // A callback was passed, but a cart parked without being a quote does not open anything.
  EXPECT_FALSE(opened);

  // An empty cart saved as a quote still takes a number and opens it.
  park(true, "");
  EXPECT_TRUE(saved(2).empty());
  EXPECT_EQ(opened, 2);
  EXPECT_TRUE(notices->any(QStringLiteral("Proforma guardada")));
  // The number of a save without rows is given again to the next save.
  cart().agregarProductoAlCarrito(product("C", 1), Cart::caja(), 1);
  park(true, "");
  EXPECT_EQ(opened, 2);
  ASSERT_EQ(saved(2).size(), 1u);
  EXPECT_EQ(saved(2)[0].status, QStringLiteral("P"));
  EXPECT_EQ(saved(2)[0].notas, QString());
}

TEST_F(SavedCartsTest, TakingBackAddsToTheOpenSaleAndShowsAllOfIt) {
  cart().agregarProductoAlCarrito(product("A", 2), Cart::caja(), 2);
  cart().agregarProductoAlCarrito(product("GONE", 3), Cart::caja(), 1);
  park(false, "primero");
  // Removed after parking, so cart 1 holds a line that can no longer be turned back into a
  // product.
  database->rawExecute("DELETE FROM productos WHERE producto = 'GONE'");
  cart().agregarProductoAlCarrito(product("B", 3), Cart::caja(), 1);
  park(true, "");
  cart().agregarProductoAlCarrito(product("A", 2), Cart::caja(), 1);
  cart().agregarProductoAlCarrito(product("D", 4), Cart::caja(), 1);

  dialogs.choice = 1;
  testsupport::runTask(pos::SavedCartFlow::recuperarCarrito(cart(), dialogs));
  ASSERT_EQ(dialogs.offered.size(), 2u);
  EXPECT_EQ(dialogs.offered[0].text(), QStringLiteral("ID: 1   (Activo)"));
  EXPECT_EQ(dialogs.offered[0].notas, QStringLiteral("primero"));
  EXPECT_EQ(dialogs.offered[1].text(), QStringLiteral("ID: 2   (Proforma)"));
  EXPECT_TRUE(notices->any(QStringLiteral("Carrito recuperado en el checkout.")));

  // A's quantities add up; D, already in the sale, stays in the cart.
  const qint64 venta = *cart().activeVentaId();
  const auto lines = storedLines(venta);
  // A has 2 + 1 = 3 units and D is untouched. GONE is skipped without stopping the rest from
  // coming back.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].producto, QStringLiteral("A"));
  EXPECT_EQ(lines[0].cantidad, 3);
  EXPECT_EQ(lines[1].producto, QStringLiteral("D"));
  ASSERT_EQ(cart().carts()->size(), 2u);
  EXPECT_EQ(cart().totalVenta(), 3 * 2 + 4);
  // The rows are kept and marked, including the one for GONE. The mark is what takes the cart off
  // the list below.
  for (const auto& row : saved(1)) EXPECT_EQ(row.status, QStringLiteral("X"));

  // Taken back once: no longer offered.
  dialogs.choice = std::nullopt;
  testsupport::runTask(pos::SavedCartFlow::recuperarCarrito(cart(), dialogs));
  ASSERT_EQ(dialogs.offered.size(), 1u);
  EXPECT_EQ(dialogs.offered[0].id, 2);
  // A direct call is refused too, so the same cart cannot be added to a sale twice.
  EXPECT_FALSE(SavedCarts::recuperar(cart(), 1));

  session("002");
  notices->shown.clear();
  testsupport::runTask(pos::SavedCartFlow::recuperarCarrito(cart(), dialogs));
  // Quote 2 is still stored, but it is not offered under this session.
  EXPECT_TRUE(notices->any(QStringLiteral("No hay carritos para recuperar.")));
  EXPECT_EQ(notices->shown.back().durationMs, 4000);
}

}  // namespace
