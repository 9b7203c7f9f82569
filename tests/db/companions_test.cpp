// Integrity checks and the insert factories of the transaction tables.
#include "db_test_support.h"

#include <gtest/gtest.h>

using namespace db;
using dbtest::at;

namespace {

using CompanionsTest = dbtest::MemoryDbTest;

// Checks how partly filled row objects are validated and filled in before they reach SQLite. A
// companion's field is either absent or holds a value, possibly null. The insert factories set the
// defaults, the integrity check turns missing or null required fields into a report or an
// InvalidDataError, and rows read back show what was stored. The fixture gives each test a fresh
// in-memory database, so getSingle() can count on the one row the test inserted. This fixed time
// fills the required date columns, so that nothing depends on the clock.
const QDateTime kWhen = at("2024-05-01T10:15:30");

// Three fields are set, yet the message names just the eight required columns that are absent. The
// null given to notas draws no complaint, because that column is nullable. The text is compared
// whole, so the order of the lines and the closing line break count too.
TEST_F(CompanionsTest, IntegrityFailureMessageListsColumnsInDeclarationOrder) {
  OrdenesCompanion c;
  c.empresaId = "001";
  c.notas = std::nullopt;
  c.vendedor = "V1";
  try {
    database.insert(database.ordenes(), c);
    FAIL() << "the insert did not fail";
  } catch (const InvalidDataError& e) {
    EXPECT_EQ(e.message(),
              "Sorry, " + c.toString() + " cannot be used for that because: \n"
              "• id: This value was required, but isn't present\n"
              "• noorden: This value was required, but isn't present\n"
              "• fecha: This value was required, but isn't present\n"
              "• cliente: This value was required, but isn't present\n"
              "• puntoentrega: This value was required, but isn't present\n"
              "• ruta: This value was required, but isn't present\n"
              "• estado: This value was required, but isn't present\n"
              "• updatedAt: This value was required, but isn't present\n");
  }
  // The check runs before anything is stored, so a refused companion leaves no row behind.
  EXPECT_TRUE(database.select(database.ordenes()).get().empty());
}

TEST_F(CompanionsTest, NullInNotNullColumnFailsInsertsAndUpdatesAlike) {
  Ventasp1Companion c;
  c.producto = QString();  // a text is never null
  c.updatedAt = QDateTime();  // an invalid date-time is
  // With false the companion is judged as an update: the absent empresaId, id and linea are fine,
  // and updatedAt, present but null, is the one failure.
  const auto report = database.ventasp1().validateIntegrity(c, false);
  ASSERT_EQ(report.failures().size(), 1u);
  EXPECT_EQ(report.failures()[0].field, "updatedAt");
  EXPECT_EQ(report.failures()[0].reason,
            "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
  // No row with id 1 exists here, so the exception comes from checking the companion, not from a
  // row that the condition matched.
  EXPECT_THROW(database.update(database.ventasp1(), database.ventasp1().id.eq(1), c), InvalidDataError);
}

TEST_F(CompanionsTest, HeaderWithoutStatusFailsInsertButPassesUpdate) {
  VentaspCompanion c = VentaspCompanion::insert(
      {.empresaId = "001", .id = 1, .fecha = kWhen, .caja = "001", .tipotrx = "01", .idLogin = "u", .updatedAt = kWhen});
  // The factory has already filled in status, so the field must be made absent again to reach the
  // failure. The same companion then fails as an insert (true) and passes as an update (false),
  // where an absent column means "leave as it is".
  c.status = FieldValue<QString>::absent();
  const auto report = database.ventasp().validateIntegrity(c, true);
  ASSERT_EQ(report.failures().size(), 1u);
  EXPECT_EQ(report.failures()[0].field, "status");
  EXPECT_TRUE(database.ventasp().validateIntegrity(c, false).isValid());
}

TEST_F(CompanionsTest, VentaspInsertDefaults) {
  database.insert(database.ventasp(), VentaspCompanion::insert({.empresaId = "001", .id = 1, .fecha = kWhen,
                                                                .caja = "001", .tipotrx = "01", .idLogin = "u",
                                                                .updatedAt = kWhen}));
  const VentaspData r = database.select(database.ventasp()).getSingle();
  EXPECT_EQ(r.cliente, "");
  EXPECT_EQ(r.vendedor, "");
  EXPECT_EQ(r.status, "A");
  EXPECT_EQ(r.estado, "P");
  EXPECT_EQ(r.mesa, QString(""));
  EXPECT_EQ(r.npersonas, 0);
  // One sum covers four defaults: a single non-zero amount among them would show.
  EXPECT_EQ(r.cambio + r.recargo + r.propina + r.neto, 0.0);
  EXPECT_EQ(r.nocierre, 0);
  // Pointers let the loop test the optionals in the row itself. These columns must come back as
  // null, unlike cliente and vendedor, whose default is an empty text.
  for (const auto* none : {&r.vendedor2, &r.tiporecargo, &r.notas, &r.atencion, &r.ruta, &r.puntoentrega, &r.errormsg}) {
    EXPECT_FALSE(none->has_value());
  }
  // Null columns keep their key in the JSON: 7 values given to the factory, 11 defaults and 7
  // nulls make 25.
  EXPECT_EQ(r.toJson().size(), 25u);
}

TEST_F(CompanionsTest, LineAndCartInsertDefaults) {
  database.insert(database.ventasp1(), Ventasp1Companion::insert({.empresaId = "001", .id = 1, .linea = 1,
                                                                  .producto = "P", .updatedAt = kWhen}));
  const Ventasp1Data l = database.select(database.ventasp1()).getSingle();
  EXPECT_EQ(l.fraccion, "F");
  EXPECT_EQ(l.cantidad + l.precio + l.descuento + l.subtotal + l.imptosvlr + l.total + l.numfra, 0.0);
  // An optional counts as true when it holds a value, even an empty text, so one column that is
  // not null fails the check.
  EXPECT_FALSE(l.impuesto || l.notas || l.comanda);

  database.insert(database.carttemp(), CarttempCompanion::insert({.empresaId = "001", .id = 1, .linea = 1, .cliente = "",
                                                                  .idLogin = "u", .caja = "001", .producto = "P",
                                                                  .updatedAt = kWhen}));
  const CarttempData c = database.select(database.carttemp()).getSingle();
  EXPECT_EQ(c.fraccion, "F");
  EXPECT_EQ(c.mesa, QString(""));
  EXPECT_EQ(c.npersonas, 0);
  EXPECT_FALSE(c.impuesto || c.notas || c.atencion || c.comanda || c.status);
  // The five null columns checked above are among the 23 keys; the next check shows status as a
  // key with a null value, not as a missing key.
  EXPECT_EQ(c.toJson().size(), 23u);
  EXPECT_TRUE(c.toJson()["status"].is_null());
}

TEST_F(CompanionsTest, PaymentInsertSetsEmptySupportTextsAndNeedsAnAmount) {
  const Ventasp2Companion p = Ventasp2Companion::insert(
      {.empresaId = "001", .id = 1, .linea = 1, .formaspago = "EF", .monto = 12.5, .updatedAt = kWhen});
  EXPECT_EQ(p.idsoporte.value(), "");
  EXPECT_EQ(p.soporte.value(), "");
  EXPECT_EQ(p.entidad.value(), "");
  database.insert(database.ventasp2(), p);
  EXPECT_EQ(database.select(database.ventasp2()).getSingle().monto, 12.5);

  Ventasp2Companion noAmount = p;
  noAmount.linea = 2;
  noAmount.monto = FieldValue<double>::absent();
  EXPECT_THROW(database.insert(database.ventasp2(), noAmount), InvalidDataError);
}

TEST_F(CompanionsTest, OrderInsertDefaults) {
  const OrdenesCompanion o = OrdenesCompanion::insert({.empresaId = "001", .id = 1, .noorden = "1", .fecha = kWhen,
                                                       .cliente = "0912", .vendedor = "V1", .puntoentrega = "",
                                                       .updatedAt = kWhen});
  // The factory leaves notas absent instead of setting a null; the insert accepts that and the
  // column reads back as null.
  EXPECT_FALSE(o.notas.present());
  database.insert(database.ordenes(), o);
  const Ordene r = database.select(database.ordenes()).getSingle();
  EXPECT_EQ(r.ruta, "RUTA01");
  EXPECT_EQ(r.estado, "P");
  EXPECT_FALSE(r.notas.has_value());

  database.insert(database.ordenes1(), Ordenes1Companion::insert({.empresaId = "001", .id = 1, .linea = 1,
                                                                  .producto = "P", .updatedAt = kWhen}));
  const Ordenes1Data line = database.select(database.ordenes1()).getSingle();
  EXPECT_EQ(line.cantidad + line.bonificacion + line.precio + line.descuento + line.subtotal + line.porcentajeIva +
                line.imptosvlr + line.total,
            0.0);
  EXPECT_FALSE(line.impuesto || line.notas);
  EXPECT_TRUE(line.toJson()["impuesto"].is_null());
  // The two outputs treat a null differently: toJson() keeps the key with a null value, while
  // toColumns() leaves the column out.
  EXPECT_FALSE(line.toColumns().contains("impuesto"));
}

TEST_F(CompanionsTest, CompanionTextFormAndEquality) {
  OrdenesCompanion a;
  a.estado = "E";
  OrdenesCompanion b;
  b.estado = QStringLiteral("E");
  EXPECT_EQ(a, b);
  // Equality covers presence as well as value: a set field differs from an absent one.
  b.updatedAt = kWhen;
  EXPECT_FALSE(a == b);
  // Absent fields are printed too, from empresaId first to rowid last, so the text has the same
  // fields whatever is set.
  EXPECT_TRUE(a.toString().startsWith("OrdenesCompanion(empresaId: Value.absent(), "));
  EXPECT_TRUE(a.toString().contains("estado: Value(E), "));
  EXPECT_TRUE(a.toString().endsWith("updatedAt: Value.absent(), rowid: Value.absent())"));
}

}  // namespace
