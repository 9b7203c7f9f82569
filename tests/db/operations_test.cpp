// Selects, joins, raw statements, writes, batches and transactions.
#include "db_test_support.h"

#include <gtest/gtest.h>

using namespace db;
using dbtest::at;

namespace {

// One fixed time for the rows built here, so that no result depends on the clock.
const QDateTime kWhen = at("2024-05-01T10:15:30");

class OperationsTest : public dbtest::MemoryDbTest {
 protected:
  // insert() takes the required columns, and cantidad is set on top. Columns such as notas and
  // precio stay absent, which the NULL and upsert tests rely on.
  Ventasp1Companion line(const QString& empresa, qint64 id, qint64 linea, const QString& producto = "P") {
    Ventasp1Companion c = Ventasp1Companion::insert(
        {.empresaId = empresa, .id = id, .linea = linea, .producto = producto, .updatedAt = kWhen});
    c.cantidad = 1.0;
    return c;
  }
  CarttempCompanion cart(qint64 id, qint64 linea, const QString& producto) {
    return CarttempCompanion::insert({.empresaId = "001", .id = id, .linea = linea, .cliente = "", .idLogin = "u",
                                      .caja = "001", .producto = producto, .updatedAt = kWhen});
  }
  // The name becomes part of the SQL text, so pass a table name literal. Each call runs a
  // statement of its own and therefore moves statementCount().
  size_t count(const char* table) {
    return size_t(database.rawSelectSingle(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)))
                      .read<qint64>("n"));
  }
};

TEST_F(OperationsTest, SelectConditionsOrderingAndLimit) {
  auto& t = database.ventasp1();
  // Odd lines go to company "001" and even ones to "002", with products P1 to P4.
  for (int i = 1; i <= 4; ++i) database.insert(t, line(i % 2 ? "001" : "002", 1, i, QStringLiteral("P%1").arg(i)));

  auto rows = database.select(t).where(t.empresaId.eq("001")).where(t.linea.gt(1)).get();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].linea, 3);

  rows = database.select(t).where(t.linea.le(2) || t.producto.eq("P4")).orderBy({t.linea.desc()}).limit(2).get();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].linea, 4);
  EXPECT_EQ(rows[1].linea, 2);

  EXPECT_EQ(database.select(t).where(t.linea.isIn({1, 4})).get().size(), 2u);
  // An empty list matches no row and is not an error, so callers needn't check for it.
  EXPECT_TRUE(database.select(t).where(t.linea.isIn({})).get().empty());
  EXPECT_EQ(database.select(t).where(t.linea.castText().like("%3%")).get().size(), 1u);
  EXPECT_EQ(database.select(t).where(t.producto.like("P%")).get().size(), 4u);
  EXPECT_EQ(database.select(t).where(t.notas.isNull()).get().size(), 4u);
  // With a plain <> the comparison to NULL would give NULL and drop all four rows.
  EXPECT_EQ(database.select(t).where(t.notas.isNot("x")).get().size(), 4u);  // NULL IS NOT 'x'
  EXPECT_EQ(database.select(t).where(t.linea.ge(2) && t.linea.lt(4)).get().size(), 2u);
}

TEST_F(OperationsTest, SingleRowOrNone) {
  auto& t = database.ventasp1();
  EXPECT_FALSE(database.select(t).getSingleOrNull().has_value());
  database.insert(t, line("001", 1, 1));
  EXPECT_TRUE(database.select(t).getSingleOrNull().has_value());
  database.insert(t, line("001", 1, 2));
  // Two matches are an error here, not a reason to pick one. getFirstOrNull() below is the call
  // for taking the first of several, and it needs an ordering to be predictable.
  EXPECT_THROW(database.select(t).getSingleOrNull(), StateError);
  EXPECT_EQ(database.select(t).orderBy({t.linea.desc()}).getFirstOrNull()->linea, 2);
  EXPECT_THROW(database.rawSelectSingleOrNull("SELECT * FROM ventasp1"), StateError);
  EXPECT_THROW(database.rawSelectSingle("SELECT * FROM ventasp1 WHERE linea = 9"), StateError);
}

TEST_F(OperationsTest, RawSelectReadsByNameAndAggregatesOverNoRowsGiveNone) {
  // An aggregate over no rows still returns one row, holding NULL, so rawSelectSingle() succeeds
  // and the missing value shows up only on reading.
  const ResultRow none = database.rawSelectSingle("SELECT MAX(id) as maxid FROM ventasp WHERE empresa_id = ?", {"001"});
  EXPECT_FALSE(none.readNullable<qint64>("maxid").has_value());
  EXPECT_THROW(none.read<qint64>("maxid"), ReadError);
  // An unknown column name gives a null value and no exception, so through raw() a misspelt name
  // looks like NULL.
  EXPECT_TRUE(none.raw("missing").isNull());

  database.insert(database.ventasp1(), line("001", 7, 1));
  const ResultRow row = database.rawSelectSingle("SELECT id, producto, cantidad FROM ventasp1");
  EXPECT_EQ(row.read<int>("id"), 7);
  EXPECT_EQ(row.read<QString>("producto"), "P");
  EXPECT_EQ(row.read<double>("cantidad"), 1.0);
  // A raw row can be handed to a table's row reader.
  const ResultRow all = database.rawSelectSingle("SELECT * FROM ventasp1");
  EXPECT_EQ(database.ventasp1().map(all).id, 7);
}

TEST_F(OperationsTest, BoundTextIsStoredVerbatim) {
  // Quotes, a semicolon and a comment mark would change the statement if the text were pasted into
  // it. The letters outside ASCII check the encoding on the way in and out.
  const QString tricky = QStringLiteral("O'Brien\"; DROP TABLE ventasp1; -- ñ €");
  database.insert(database.ventasp1(), line("001", 1, 1, tricky));
  auto& t = database.ventasp1();
  EXPECT_EQ(database.select(t).where(t.producto.eq(tricky)).getSingle().producto, tricky);
  EXPECT_EQ(database.rawSelectSingle("SELECT producto FROM ventasp1 WHERE producto = ?", {tricky}).read<QString>("producto"),
            tricky);
}

TEST_F(OperationsTest, UpsertSetsOnlyThePresentColumns) {
  auto& t = database.ventasp1();
  Ventasp1Companion first = line("001", 1, 1);
  first.precio = 2.5;
  first.notas = QStringLiteral("n");
  database.upsert(t, first);

  Ventasp1Companion change;
  // Repeats the required columns, since an upsert must also be valid as an insert. precio and
  // notas are left absent, so 2.5 and "n" survive while cantidad goes from 1 to 3.
  change.empresaId = "001";
  change.id = 1;
  change.linea = 1;
  change.producto = "P";
  change.updatedAt = kWhen;
  change.cantidad = 3.0;
  database.upsert(t, change);

  const Ventasp1Data r = database.select(t).getSingle();
  EXPECT_EQ(r.cantidad, 3.0);
  EXPECT_EQ(r.precio, 2.5);
  EXPECT_EQ(r.notas, QString("n"));
  EXPECT_EQ(count("ventasp1"), 1u);
}

TEST_F(OperationsTest, InsertKeyConflictFailsWithSqlitesMessage) {
  database.insert(database.carttemp(), cart(1, 1, "P"));
  try {
    // Only the product differs from the stored row, so the conflict shows that the product isn't
    // part of the key.
    database.insert(database.carttemp(), cart(1, 1, "Q"));
    FAIL() << "no conflict";
  } catch (const SqliteError& e) {
    EXPECT_TRUE(e.message().contains("UNIQUE constraint failed")) << e.message().toStdString();
  }
  // Another id, and below it another company, each make a new key, so both rows go in beside the
  // first.
  database.insert(database.carttemp(), cart(2, 1, "P"));
  CarttempCompanion other = cart(1, 1, "P");
  other.empresaId = "002";
  database.insert(database.carttemp(), other);
  EXPECT_EQ(count("carttemp"), 3u);
}

TEST_F(OperationsTest, UpdateReturnsTheChangedCountAndAnEmptyCompanionRunsNothing) {
  auto& t = database.carttemp();
  database.insert(t, cart(1, 1, "P"));
  database.insert(t, cart(1, 2, "Q"));
  CarttempCompanion taken;
  taken.status = "X";
  // Both cart lines match, and the result counts the rows changed.
  EXPECT_EQ(database.update(t, t.empresaId.eq("001") && t.id.eq(1), taken), 2);
  EXPECT_EQ(database.update(t, t.id.eq(9), taken), 0);

  // Read immediately before the call, because other statements, count() included, would move the
  // counter too.
  const quint64 before = database.statementCount();
  // Rows with id 1 exist, but there is no column to set. The call returns 0 without sending SQL,
  // so 0 doesn't always mean that nothing matched.
  EXPECT_EQ(database.update(t, t.id.eq(1), CarttempCompanion()), 0);
  EXPECT_EQ(database.statementCount(), before);

  EXPECT_EQ(database.deleteWhere(t, t.linea.eq(2)), 1);
  EXPECT_EQ(count("carttemp"), 1u);
}

TEST_F(OperationsTest, InnerAndLeftJoinsReadEachTable) {
  auto& lines = database.ventasp1();
  auto& carts = database.carttemp();
  database.insert(lines, line("001", 1, 1, "A"));
  database.insert(lines, line("001", 1, 2, "B"));
  database.insert(carts, cart(1, 1, "A"));

  // Line B has no cart row with its product, so the inner join drops it.
  const auto inner = database.select(lines)
                         .join({innerJoin(carts, carts.producto.eq(lines.producto) && carts.empresaId.eq(lines.empresaId))})
                         .get();
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].readTable(lines).producto, "A");
  EXPECT_EQ(inner[0].readTable(carts).producto, "A");

  const auto left = database.select(lines)
                        .join({leftOuterJoin(carts, carts.producto.eq(lines.producto))})
                        .where(lines.empresaId.eq("001"))
                        .orderBy({lines.linea.asc()})
                        .get();
  // The left join keeps line B without a partner. The ordering by linea puts it at index 1, which
  // the checks below depend on.
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(left[0].readTableOrNull(carts).has_value());
  EXPECT_FALSE(left[1].readTableOrNull(carts).has_value());
  // For a table that may have no match, use readTableOrNull(); readTable() throws when the joined
  // side is missing.
  EXPECT_THROW(left[1].readTable(carts), StateError);
  EXPECT_EQ(left[1].readTable(lines).producto, "B");
}

TEST_F(OperationsTest, BatchWhoseFiftiethStatementFailsLeavesNothing) {
  auto& t = database.ventasp1();
  std::vector<Ventasp1Companion> companions;
  for (int i = 1; i <= 100; ++i) companions.push_back(line("001", 1, i));
  // Passes the integrity check, but the stored NOT NULL column refuses it.
  companions[49].producto = QString();
  // The table is rebuilt with a CHECK against empty products, so the failure arises in SQLite
  // while the batch runs. The replacement relies on the exact column text that createStatement()
  // produces.
  database.rawExecute("DROP TABLE ventasp1");
  database.rawExecute(QString::fromStdString(Ventasp1Columns::decl().createStatement())
                          .replace("\"producto\" TEXT NOT NULL", "\"producto\" TEXT NOT NULL CHECK (producto <> '')"));
  EXPECT_THROW(database.batch([&](Batch& b) { b.upsertAll(t, companions); }), SqliteError);
  // The 49 rows before the failure are gone too. The transaction must also be closed, or the
  // second batch below would start inside the old one.
  EXPECT_EQ(count("ventasp1"), 0u);
  EXPECT_FALSE(database.inTransaction());

  companions[49].producto = "P";
  database.batch([&](Batch& b) { b.upsertAll(t, companions); });
  EXPECT_EQ(count("ventasp1"), 100u);
}

TEST_F(OperationsTest, BatchCompanionFailingItsCheckFailsWhenAdded) {
  auto& t = database.ventasp1();
  Ventasp1Companion bad;
  // Sets only cantidad, so the required columns are missing.
  bad.cantidad = 1.0;
  int skipped = 0;
  database.batch([&](Batch& b) {
    for (const auto& c : {line("001", 1, 1), bad, line("001", 1, 2)}) {
      try {
        // The check runs when the companion is added, not when the batch is carried out. The
        // exception can therefore be caught for each row, and the two good ones are still stored.
        b.upsert(t, c);
      } catch (const InvalidDataError&) {
        ++skipped;
      }
    }
  });
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(count("ventasp1"), 2u);
}

TEST_F(OperationsTest, FailedTransactionLeavesNothing) {
  auto& t = database.carttemp();
  EXPECT_THROW(database.transaction([&] {
    database.insert(t, cart(1, 1, "A"));
    database.insert(t, cart(1, 2, "B"));
    // Repeats the key of the first insert. The error leaves the block, and the two earlier rows
    // are undone with it.
    database.insert(t, cart(1, 1, "again"));  // key conflict
  }),
               SqliteError);
  EXPECT_EQ(count("carttemp"), 0u);

  const qint64 n = database.transaction([&] {
    database.insert(t, cart(1, 1, "A"));
    try {
      // The inner block fails with an exception that isn't a database error, and its row is undone
      // all the same. Because the outer block catches it, the row inserted before stays, giving a
      // count of 1.
      database.transaction([&] {
        database.insert(t, cart(1, 2, "B"));
        throw std::runtime_error("inner block fails");
      });
    } catch (const std::runtime_error&) {
    }
    // The block's return value becomes the result of transaction(). This count is taken before the
    // outer block ends, and the one after it confirms the same state.
    return qint64(count("carttemp"));
  });
  EXPECT_EQ(n, 1);
  EXPECT_EQ(count("carttemp"), 1u);
}

TEST_F(OperationsTest, RawStatementFailuresReachTheCaller) {
  EXPECT_THROW(database.rawSelect("SELEC nothing"), SqliteError);
  EXPECT_THROW(database.rawSelect("SELECT * FROM missing_table"), SqliteError);
  // Two values for one placeholder are an error, not ignored.
  EXPECT_THROW(database.rawSelect("SELECT * FROM ventasp WHERE id = ?", {1, 2}), SqliteError);
  // A call takes one statement only. The select below shows that the second one, the DROP, didn't
  // run.
  EXPECT_THROW(database.rawExecute("DELETE FROM ventasp; DROP TABLE ventasp"), SqliteError);
  EXPECT_NO_THROW(database.rawSelect("SELECT * FROM ventasp"));
}

}  // namespace
