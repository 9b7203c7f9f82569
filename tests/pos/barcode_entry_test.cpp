// Adding products by code.
#include "pos/barcode_entry.h"

#include "pos/cart_controller.h"

#include "pos_fixture.h"

#include <gtest/gtest.h>

namespace {

using pos::BarcodeEntry;
using pos::CartController;
using postest::kWhen;

class BarcodeEntryTest : public postest::PosTest {
 protected:
  // Updates an existing product row, so producto must have run for the code first; without a match
  // nothing is written. Both columns are set, an empty string included.
  void codes(const char* code, const char* codbarra, const char* conteo, const char* empresa = "001") {
    db::ProductosCompanion c;
    c.codbarra = QString::fromLatin1(codbarra);
    c.conteo = QString::fromLatin1(conteo);
    const auto& t = database->productos();
    database->update(t, t.empresaId.eq(empresa) && t.producto.eq(code), c);
  }
  // Writes the barcode row without looking for its product, which lets a test store one that leads
  // nowhere.
  void extra(const char* code, const char* barcode, const char* empresa = "001") {
    db::Productos2Data row{QString::fromLatin1(empresa), QString::fromLatin1(code), QString::fromLatin1(barcode), 1,
                           kWhen};
    database->upsert(database->productos2(), row.toCompanion());
  }
  // Searches company "001" whatever company the rows were written for; "-" stands for no match.
  QString found(const char* code) {
    const auto p = BarcodeEntry::lookup(*database, "001", QString::fromUtf8(code));
    return p ? p->producto : QStringLiteral("-");
  }
};

TEST_F(BarcodeEntryTest, CodeBarcodeCountCodeThenExtraBarcodesExactly) {
  producto("P1");
  producto("P2");
  producto("P3");
  producto("P4");
  producto("Q", 1, true, "002");
  codes("P2", "P1", "777");   // P1's code is P2's barcode: the code wins
  codes("P3", "777", "X");    // barcode wins over P2's count code
  codes("P4", "", "COUNT");
  extra("P4", "EXTRA");
  extra("P3", "COUNT");       // count code wins over extra barcodes
  extra("GONE", "ORPHAN");    // no product row
  extra("Q", "OTHERCO", "002");
  // Codes overlap on purpose: "777" is P3's barcode and P2's count code, and gives P3. "p1" finds
  // nothing because case counts, and "OTHERCO" belongs to company "002".
  const std::pair<const char*, const char*> cases[] = {
      {"P1", "P1"}, {"777", "P3"}, {"COUNT", "P4"}, {"EXTRA", "P4"}, {"ORPHAN", "-"},
      {"OTHERCO", "-"}, {"p1", "-"}, {"X", "P3"},
  };
  for (const auto& [code, product] : cases) EXPECT_EQ(found(code), QString::fromLatin1(product)) << code;
}

TEST_F(BarcodeEntryTest, ScanAddsOneUnitOrRaisesTheLine) {
  // Price 10, discount 5 % and stock 2, so the third scan is the first one the stock refuses.
  product("A", 10, 5, 2);
  codes("A", "750100", "");
  CartController& cart = CartController::instance();

  // A code of blanks gives no result at all, which differs from the empty text returned further
  // down for a refused add.
  EXPECT_FALSE(BarcodeEntry::handleBarcode(cart, "   "));
  EXPECT_EQ(BarcodeEntry::handleBarcode(cart, " 750100 "),
            QStringLiteral("Producto agregado al carrito | Descuento aplicado: 5.00%"));
  ASSERT_EQ(cart.carts()->size(), 1u);
  EXPECT_EQ(cart.carts()->front().quantity, 1);
  EXPECT_EQ(cart.carts()->front().selectedSize, pos::Cart::fraccion());
  BarcodeEntry::handleBarcode(cart, "750100");
  EXPECT_EQ(cart.carts()->front().quantity, 2);
  // At the stock of 2 the line stays, and the notice says why instead of "agregado".
  EXPECT_EQ(BarcodeEntry::handleBarcode(cart, "750100"),
            QStringLiteral("Stock insuficiente: el carrito ya tiene todo el stock de A."));
  EXPECT_EQ(cart.carts()->front().quantity, 2);
  // Three scans still make one stored line, since a repeated code raises the quantity.
  EXPECT_EQ(storedLines(1).size(), 1u);

  EXPECT_EQ(BarcodeEntry::handleBarcode(cart, " nada "), QStringLiteral("Producto no encontrado: nada"));

  // No price in the till's list: only the add's own refusal is shown.
  producto("N");
  // The code was found but the add refused, so the result holds an empty string: the cart has
  // already shown its notice, and a second message would repeat it.
  EXPECT_EQ(BarcodeEntry::handleBarcode(cart, "N"), QString());
  EXPECT_TRUE(notices->any(QStringLiteral("El producto N no tiene precio configurado")));
  EXPECT_EQ(cart.carts()->size(), 1u);
}

}  // namespace
