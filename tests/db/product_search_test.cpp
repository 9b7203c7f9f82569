// The product search table: the rows a search statement gives through it are
// those of the plain statement, and it follows every write of `productos`.
#include "db_test_support.h"

#include "db/product_text_search.h"
#include "db/search_schema.h"

#include <sqlite3.h>

#include <map>
#include <utility>

#include <gtest/gtest.h>

namespace {

using db::ProductTextSearch;
using db::SearchWildcards;

const QDateTime kWhen = QDateTime(QDate(2024, 5, 1), QTime(9, 0));

db::ProductosCompanion product(const QString& empresa, const QString& code, const QString& descripcion,
                               const QString& marca = QStringLiteral("M"), const QString& codbarra = QString(),
                               const QString& codfabrica = QString(), const QString& conteo = QString()) {
  return db::Producto{.empresaId = empresa, .producto = code, .descripcion = descripcion, .clase = "C", .marca = marca,
                      .medida = "UN", .impuesto = "S", .codbarra = codbarra, .codfabrica = codfabrica,
                      .conteo = conteo, .factor = 1, .estado = "A", .updatedAt = kWhen}
      .toCompanion();
}

// The codes a statement of the search's shape gives for `text` in `database`
// (company "001").
QStringList codesIn(db::AppDatabase& database, const db::ProductTextFilter& f, const char* orderAndLimit) {
  QString sql =
      QStringLiteral("SELECT productos.producto FROM ") + f.from + QStringLiteral(" WHERE productos.empresa_id = ?");
  std::vector<db::SqlValue> args = f.fromArgs;
  args.emplace_back(QStringLiteral("001"));
  if (!f.condition.isEmpty()) {
    sql += QStringLiteral(" AND ") + f.condition;
    args.insert(args.end(), f.conditionArgs.begin(), f.conditionArgs.end());
  }
  QStringList out;
  for (const auto& row : database.rawSelect(sql + QLatin1Char(' ') + QLatin1String(orderAndLimit), args)) {
    out << row.read<QString>(QStringLiteral("producto"));
  }
  return out;
}

// Whether the search of `text` in `database` starts from the search table,
// and the codes it finds.
std::pair<bool, QStringList> searchIn(db::AppDatabase& database, const QString& text) {
  const auto f = ProductTextSearch::filter(database, text, SearchWildcards::Literal);
  return {f.narrowed(), codesIn(database, f, "ORDER BY productos.producto")};
}

class ProductSearchTest : public dbtest::MemoryDbTest {
 protected:
  QStringList codes(const db::ProductTextFilter& f, const char* orderAndLimit) {
    return codesIn(database, f, orderAndLimit);
  }
  QStringList found(const QString& text) {
    return codes(ProductTextSearch::filter(database, text, SearchWildcards::Literal),
                 "ORDER BY productos.producto");
  }
};

TEST_F(ProductSearchTest, NarrowedStatementGivesThePlainRows) {
  database.batch([&](db::Batch& b) {
    const auto& t = database.productos();
    b.upsert(t, product("001", "P-0001", QString::fromUtf8("Café molido"), "Andino", "7861234567890"));
    b.upsert(t, product("001", "P-0002", QString::fromUtf8("CAFÉ INSTANTÁNEO"), "Andino"));
    b.upsert(t, product("001", "P-0003", QStringLiteral("Yogur 50% menos"), "Lala", "", "FAB_9"));
    b.upsert(t, product("001", "P-0004", QStringLiteral("Yogur 50 gramos"), "Lala"));
    b.upsert(t, product("001", "P-0005", QStringLiteral("Queso_fresco"), "Campo"));
    b.upsert(t, product("001", "P-0006", QStringLiteral("Queso fresco"), "Campo", "", "", "ABC-77"));
    b.upsert(t, product("001", "P-0007", QStringLiteral("abcd"), "bcde"));  // every trigram of "abcde", no column
    b.upsert(t, product("001", "P-0008", QStringLiteral("Pan"), "Horno"));
    b.upsert(t, product("001", "P-0009", QStringLiteral("Pan"), "Horno"));
    b.upsert(t, product("001", "P-0010", QStringLiteral("Pan"), "Horno"));
    b.upsert(t, product("002", "P-0001", QString::fromUtf8("Café de otra empresa")));
    for (int i = 0; i < ProductTextSearch::kNarrowLimit + 100; ++i) {
      const QString code = QStringLiteral("X%1").arg(i, 5, 10, QLatin1Char('0'));
      b.upsert(t, product("001", code, QStringLiteral("Producto %1").arg(i % 700), "Marca", QStringLiteral("786") + code));
    }
  });
  // Both roads are taken: a rare text starts from the search table, a common one does not.
  ASSERT_TRUE(ProductTextSearch::filter(database, QStringLiteral("molido"), SearchWildcards::Literal).narrowed());
  ASSERT_FALSE(ProductTextSearch::filter(database, QStringLiteral("producto"), SearchWildcards::Literal).narrowed());
  // The search table's own query syntax never reaches the user's text.
  ASSERT_TRUE(ProductTextSearch::filter(database, QStringLiteral("a\"b AND c*"), SearchWildcards::Literal).narrowed());

  const char* const terms[] = {"",         "café",  "CAFÉ", " Café Molido ", "instantá", "50%",     "50",
                               "o_f",      "_",     "%",    "%o%",           "fab_9",    "abc-77",  "7861234",
                               "p-0001",   "abcde", "pan",  "producto",      "pr",       "x0123",   "xyz",
                               "é",        "eso fr", "producto 69", "786x0209", "a%o", "\\", "\"caf"};
  const char* const orders[] = {"ORDER BY productos.descripcion DESC, productos.producto DESC LIMIT 20",
                                "ORDER BY productos.producto ASC"};
  for (const SearchWildcards mode : {SearchWildcards::Literal, SearchWildcards::Like}) {
    for (const char* term : terms) {
      for (const char* order : orders) {
        SCOPED_TRACE(std::string(term) + (mode == SearchWildcards::Like ? " (LIKE)" : " (literal)") + " " + order);
        const QString text = QString::fromUtf8(term);
        EXPECT_EQ(codes(ProductTextSearch::filter(database, text, mode), order),
                  codes(ProductTextSearch::plain(text, mode), order));
      }
    }
  }
  // Spot checks of what the plain statement itself gives.
  const auto literal = [&](const char* text) {
    return codes(ProductTextSearch::filter(database, QString::fromUtf8(text), SearchWildcards::Literal),
                 "ORDER BY productos.producto");
  };
  EXPECT_EQ(literal("café"), QStringList{"P-0001"});  // SQLite lower-cases ASCII only: "CAFÉ" stays apart
  EXPECT_EQ(literal("o_f"), QStringList{"P-0005"});
  EXPECT_EQ(literal("abcde"), QStringList());
  EXPECT_EQ(codes(ProductTextSearch::filter(database, QStringLiteral("o_f"), SearchWildcards::Like),
                  "ORDER BY productos.producto"),
            (QStringList{"P-0005", "P-0006"}));
}

TEST_F(ProductSearchTest, SearchTableFollowsEveryWrite) {
  const auto& t = database.productos();
  database.upsert(t, product("001", "A", QStringLiteral("Leche entera")));
  EXPECT_EQ(found("entera"), QStringList{"A"});

  database.upsert(t, product("001", "A", QStringLiteral("Leche deslactosada")));
  EXPECT_EQ(found("deslacto"), QStringList{"A"});
  EXPECT_EQ(found("entera"), QStringList());

  EXPECT_THROW(database.transaction([&] {
    database.upsert(t, product("001", "B", QStringLiteral("Mantequilla")));
    throw std::runtime_error("rolled back");
  }),
               std::runtime_error);
  EXPECT_EQ(found("mantequ"), QStringList());

  database.deleteWhere(t, t.producto.eq(QStringLiteral("A")));
  EXPECT_EQ(found("deslacto"), QStringList());
  database.upsert(t, product("001", "C", QStringLiteral("Leche deslactosada")));
  EXPECT_EQ(found("deslacto"), QStringList{"C"});
}

TEST_F(ProductSearchTest, FileWithoutTheSearchTableGetsItFilled) {
  const QString path = home.documents() + QStringLiteral("/older.db");
  {  // a file of an earlier version: products, and nothing to search them by

    db::AppDatabase older(db::Connection::file(path));
    older.upsert(older.productos(), product("001", "A", QStringLiteral("Leche entera")));
    for (const char* name : {"productos_busqueda_insert", "productos_busqueda_update", "productos_busqueda_delete"}) {
      older.rawExecute(QStringLiteral("DROP TRIGGER \"%1\"").arg(QLatin1String(name)));
    }
    older.rawExecute(QStringLiteral("DROP TABLE \"%1\"").arg(QLatin1String(db::SearchSchema::kSearchTable)));
    older.rawExecute(QStringLiteral("DROP INDEX \"productos_codbarra\""));
  }
  db::AppDatabase reopened(db::Connection::file(path));
  const auto [narrowed, found] = searchIn(reopened, QStringLiteral("entera"));
  ASSERT_TRUE(narrowed);
  EXPECT_EQ(found.size(), 1);
  reopened.waitForIndexes();  // made on a worker
  EXPECT_EQ(reopened.rawSelect(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'productos_codbarra'")).size(),
            1u);
}

// The search table merges its pieces in small lumps (so that a download's
// steps stay short): a file made by an earlier version, with the index's own
// defaults, gets the settings at its next opening, and searches as before.
TEST_F(ProductSearchTest, AFileWithTheIndexsDefaultMergingGetsTheSmallLumpsAtItsNextOpening) {
  const QString path = home.documents() + QStringLiteral("/older.db");
  const QString table = QString::fromLatin1(db::SearchSchema::kSearchTable);
  const auto settings = [&](db::AppDatabase& database) {
    std::map<QString, qint64> out;
    for (const auto& row : database.rawSelect(QStringLiteral("SELECT k, v FROM \"%1_config\" WHERE k <> 'version'").arg(table))) {
      out[row.read<QString>(QStringLiteral("k"))] = row.read<qint64>(QStringLiteral("v"));
    }
    return out;
  };
  const std::map<QString, qint64> small{{"automerge", 16}, {"crisismerge", 64}, {"pgsz", 500}};
  {
    db::AppDatabase older(db::Connection::file(path));
    older.upsert(older.productos(), product("001", "A", QStringLiteral("Leche entera")));
    EXPECT_EQ(settings(older), small);  // a new file has them at once
    older.rawExecute(QStringLiteral("DELETE FROM \"%1_config\" WHERE k <> 'version'").arg(table));
    older.rawExecute(QStringLiteral("INSERT INTO \"%1\"(\"%1\", rank) VALUES ('automerge', 4)").arg(table));
  }
  db::AppDatabase reopened(db::Connection::file(path));
  reopened.upsert(reopened.productos(), product("001", "B", QStringLiteral("Leche descremada")));
  EXPECT_EQ(settings(reopened), small);
  const auto [narrowed, found] = searchIn(reopened, QStringLiteral("leche"));
  ASSERT_TRUE(narrowed);
  EXPECT_EQ(found.size(), 2);
}

TEST_F(ProductSearchTest, AFailedFillOfTheSearchTableLeavesTheDatabaseWorkingAndIsTriedAgain) {
  const QString path = home.documents() + QStringLiteral("/older.db");
  {  // a file of an earlier version with a large catalogue and nothing to search it by
    db::AppDatabase older(db::Connection::file(path));
    std::vector<db::ProductosCompanion> products;
    for (int i = 0; i < 3000; ++i) {
      products.push_back(product("001", QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')),
                                 QStringLiteral("Producto %1 de la marca %2").arg(i * 7919).arg(i * 104729)));
    }
    older.batch([&](db::Batch& b) { b.upsertAll(older.productos(), products); });
    for (const char* name : {"productos_busqueda_insert", "productos_busqueda_update", "productos_busqueda_delete"}) {
      older.rawExecute(QStringLiteral("DROP TRIGGER \"%1\"").arg(QLatin1String(name)));
    }
    older.rawExecute(QStringLiteral("DROP TABLE \"%1\"").arg(QLatin1String(db::SearchSchema::kSearchTable)));
    older.rawExecute(QStringLiteral("VACUUM"));  // no free pages left: the file must grow to hold the search table
  }
  {
    // The first start of this version cannot fill the search table: the
    // disk is full. The database works all the same, searches included.
    dbtest::NearlyFullDisk full(16);
    db::AppDatabase database(db::Connection::file(path));
    EXPECT_EQ(searchIn(database, QStringLiteral("producto 7919 de")), std::pair(false, QStringList{"P00001"}));
    EXPECT_NO_THROW(database.insert(database.ventasp1(),
                                    db::Ventasp1Companion::insert({.empresaId = "001", .id = 1, .linea = 1,
                                                                   .producto = "P00001", .updatedAt = kWhen})));
    EXPECT_EQ(database.select(database.ventasp1()).get().size(), 1u);
    EXPECT_TRUE(home.logged("Product search table not available: database or disk is full"));
  }
  // The next start, with room on the disk, makes and fills it.
  db::AppDatabase database(db::Connection::file(path));
  EXPECT_EQ(searchIn(database, QStringLiteral("producto 7919 de")), std::pair(true, QStringList{"P00001"}));
}

}  // namespace
