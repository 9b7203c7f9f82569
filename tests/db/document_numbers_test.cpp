// Document numbering and the order claim.
#include "db/document_numbers.h"
#include "db/order_claim.h"

#include "db_test_support.h"

#include <gtest/gtest.h>

using namespace db;
using dbtest::at;

namespace {

// Checks the numbers given to new sales, lines, carts and orders, and the claim that keeps an
// order from being sent twice. The numbering functions read what is stored and return the next
// free number without reserving it, so number and insert belong in one transaction. A claim moves
// an order from "P" to "E", and a restore or the release of interrupted claims moves it back. The
// fixture's sale() and order() store just enough to set up each case.
const QDateTime kWhen = at("2024-05-01T10:15:30");

class DocumentNumbersTest : public dbtest::MemoryDbTest {
 protected:
  void sale(const QString& empresa, qint64 id) {
    database.insert(database.ventasp(), VentaspCompanion::insert({.empresaId = empresa, .id = id, .fecha = kWhen,
                                                                  .caja = "001", .tipotrx = "01", .idLogin = "u",
                                                                  .updatedAt = kWhen}));
  }
  void order(qint64 id, const QString& noorden, const QString& estado = "P") {
    OrdenesCompanion c = OrdenesCompanion::insert({.empresaId = "001", .id = id, .noorden = noorden, .fecha = kWhen,
                                                   .cliente = "0912", .vendedor = "V", .puntoentrega = "",
                                                   .updatedAt = kWhen});
    // Set after the factory, which fills in "P" itself, so that a test can store an order in
    // another state.
    c.estado = estado;
    database.insert(database.ordenes(), c);
  }
};

TEST_F(DocumentNumbersTest, SaleLineAndCartNumbersFollowTheCompanysHighest) {
  EXPECT_EQ(nextVentaId(database, "001"), 1);
  sale("002", 8);
  // Company 002's sale 8 does not count: numbers run separately for each company.
  EXPECT_EQ(nextVentaId(database, "001"), 1);
  sale("001", 1);
  sale("001", 2);
  EXPECT_EQ(nextVentaId(database, "001"), 3);

  EXPECT_EQ(nextVentaLinea(database, "001", 2), 1);
  database.insert(database.ventasp1(), Ventasp1Companion::insert({.empresaId = "001", .id = 2, .linea = 4,
                                                                  .producto = "P", .updatedAt = kWhen}));
  // The sale has a single line, numbered 4, and the next is 5: the highest number plus one, not
  // the count of lines plus one.
  EXPECT_EQ(nextVentaLinea(database, "001", 2), 5);
  EXPECT_EQ(nextVentaLinea(database, "001", 1), 1);

  EXPECT_EQ(nextCarttempId(database, "001"), 1);
  for (qint64 id : {1, 2}) {
    CarttempCompanion c = CarttempCompanion::insert({.empresaId = "001", .id = id, .linea = 1, .cliente = "",
                                                     .idLogin = "u", .caja = "001", .producto = "P", .updatedAt = kWhen});
    c.status = "X";  // taken back: the number is not given out again
    database.insert(database.carttemp(), c);
  }
  EXPECT_EQ(nextCarttempId(database, "001"), 3);
}

TEST_F(DocumentNumbersTest, OrderNumbersReadStoredNumbersAsIntegers) {
  EXPECT_EQ(nextOrdenNumero(database, "001"), "1");
  EXPECT_EQ(nextOrdenId(database, "001"), 1);
  order(1, "7");
  order(2, "0012");
  // As integers "7" and "0012" are 7 and 12, so the next is 13, without the zeros. Compared as
  // text, "7" would be the highest.
  EXPECT_EQ(nextOrdenNumero(database, "001"), "13");
  order(3, "FAC-99");  // no leading digits: counts as 0
  order(4, "20A");     // leading digits count
  // The stored numbers now read as 7, 12, 0 and 20, which gives 21.
  EXPECT_EQ(nextOrdenNumero(database, "001"), "21");
  EXPECT_EQ(nextOrdenId(database, "001"), 5);
  EXPECT_EQ(nextOrdenNumero(database, "002"), "1");
}

TEST_F(DocumentNumbersTest, OrderSaveNumbersAndInsertsAsOneUnit) {
  order(1, "1");
  // Both lines carry linea 1, so the second breaks the key after the order and the first line were
  // written. The exception leaves the transaction and takes those two back with it; just the order
  // stored beforehand remains.
  EXPECT_THROW(database.transaction([&] {
    const qint64 id = nextOrdenId(database, "001");
    order(id, nextOrdenNumero(database, "001"));
    database.insert(database.ordenes1(), Ordenes1Companion::insert({.empresaId = "001", .id = id, .linea = 1,
                                                                    .producto = "P", .updatedAt = kWhen}));
    database.insert(database.ordenes1(), Ordenes1Companion::insert({.empresaId = "001", .id = id, .linea = 1,
                                                                    .producto = "Q", .updatedAt = kWhen}));
  }),
               SqliteError);
  EXPECT_EQ(database.select(database.ordenes()).get().size(), 1u);
  EXPECT_TRUE(database.select(database.ordenes1()).get().empty());
}

TEST_F(DocumentNumbersTest, OrderClaimChangesAPendingOrderOnceAndOnlyUnheldClaimsAreReleased) {
  order(1, "1");
  order(2, "2", "X");
  order(3, "3", "E");  // left by a send that an earlier run never finished
  const QDateTime later = at("2024-05-02T08:00:00");
  EXPECT_TRUE(OrderClaims::claim(database, "001", 1, later));
  // The first claim has left the order at "E", and a claim succeeds only from "P", so a second
  // sender is turned away. Order 2, at "X", is refused for the same reason.
  EXPECT_FALSE(OrderClaims::claim(database, "001", 1, later));
  EXPECT_FALSE(OrderClaims::claim(database, "001", 2, later));
  auto& t = database.ordenes();
  auto estado = [&](qint64 id) { return database.select(t).where(t.id.eq(id)).getSingle().estado; };
  const Ordene claimed = database.select(t).where(t.id.eq(1)).getSingle();
  EXPECT_EQ(claimed.estado, "E");
  EXPECT_EQ(claimed.updatedAt, later);
  EXPECT_EQ(estado(2), "X");

  // Orders 1 and 3 are both at "E", but order 1 was claimed in this run and is still held. Only
  // order 3 goes back to "P", hence the count of 1.
  EXPECT_EQ(OrderClaims::releaseInterrupted(database, "001"), 1);
  EXPECT_EQ(estado(1), "E");  // held by this run's send
  EXPECT_EQ(estado(3), "P");
  // Restoring gives up this run's claim and makes the order pending again; the repeat finds "P"
  // and changes nothing.
  EXPECT_TRUE(OrderClaims::restore(database, "001", 1));
  EXPECT_FALSE(OrderClaims::restore(database, "001", 1));  // only from "E"
  EXPECT_EQ(estado(1), "P");
}

}  // namespace
