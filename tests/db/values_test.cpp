// Storage, read-back, JSON and text forms of the six column types.
#include "db_test_support.h"
#include "support/windows_skip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

using namespace db;
using dbtest::at;

namespace {

// Checks how column values survive the trip from companion to SQLite and back into row structs,
// and how rows turn into JSON and text. Rows enter through the typed insert, or through a raw
// UPDATE that plants values the typed layer would not write. Typed selects then show what a caller
// sees, and raw selects show the number actually stored. Date tests switch the time zone with
// scope objects, so a conversion counts only for the scope it runs in.
class ValuesTest : public testsupport::HomeTest {
 protected:
  ProbeDatabase database{Connection::memory()};

  // Sets just the key, the product and the date; the remaining columns stay absent from the
  // insert. linea tells rows apart, so two calls with the same number clash on the key.
  Ventasp1Companion line(qint64 linea, const QDateTime& when = at("2024-05-01T10:15:30")) {
    return Ventasp1Companion::insert({.empresaId = "001", .id = 1, .linea = linea, .producto = "P1", .updatedAt = when});
  }
  // Writes one stored value into ventasp1 behind the layer's back.
  void storeRaw(const char* column, SqlValue value) {
    // The UPDATE below needs a row to work on. It has no WHERE, so it changes each row in the
    // table: callers empty the table first and add further rows afterwards.
    database.insert(database.ventasp1(), line(1));
    // A column name cannot be a bound parameter, so it is spliced into the SQL; the value is bound
    // and reaches SQLite with its own type.
    database.rawExecute(QStringLiteral("UPDATE ventasp1 SET %1 = ?").arg(QLatin1String(column)), {value});
  }
};

TEST_F(ValuesTest, DateTimeDropsMillisecondsAndKeepsTheInstantAcrossTimeZones) {
  qint64 writtenMs = 0;
  {
    // POSIX TZ strings count westward, so "ECT5" is UTC-5. The inner block ends this scope before
    // the row is read under another zone.
    dbtest::TimeZoneScope tz("ECT5");  // Guayaquil
    const QDateTime written = at("2024-05-01T10:15:30.750");
    writtenMs = written.toMSecsSinceEpoch();
    database.insert(database.ventasp1(), line(1, written));
  }
  dbtest::TimeZoneScope tz("CES-2");  // Madrid in summer
  const Ventasp1Data row = database.select(database.ventasp1()).getSingle();
  // The column holds whole seconds, so 15:30.750 comes back as 15:30.000 and exactly 750 ms are
  // lost.
  EXPECT_EQ(row.updatedAt.toMSecsSinceEpoch(), writtenMs - 750);
  EXPECT_EQ(row.updatedAt.timeSpec(), Qt::LocalTime);
  EXPECT_EQ(row.updatedAt.time().hour(), 17);  // 10:15 at UTC-5 is 17:15 at UTC+2
  EXPECT_EQ(database.rawSelectSingle("SELECT updated_at FROM ventasp1").read<qint64>("updated_at"),
            (writtenMs - 750) / 1000);
  // JSON dates are in milliseconds although the column stores seconds, so the two numbers differ
  // by a factor of 1000.
  EXPECT_EQ(row.toJson()["updatedAt"], writtenMs - 750);
}

TEST_F(ValuesTest, ABatchStoresEachInstantOfTheRepeatedHourAsItself) {
  VX_SKIP_ON_WINDOWS("Windows's C runtime takes no daylight-saving rules from TZ: a zone with a repeated hour is "
                     "the system's own there");
  dbtest::TimeZoneScope tz("Europe/Madrid");
  // 02:30 summer time, then 02:30 winter time an hour later (27 October 2024).
  const QDateTime summer = QDateTime::fromSecsSinceEpoch(1729989000, Qt::LocalTime);
  const QDateTime winter = QDateTime::fromSecsSinceEpoch(1729992600, Qt::LocalTime);
  // Both instants must show the same wall clock, 3600 seconds apart; without that the batch below
  // would prove nothing about the repeated hour.
  ASSERT_EQ(summer.time(), winter.time());
  database.batch([&](Batch& b) {
    b.insert(database.ventasp1(), line(1, summer));
    b.insert(database.ventasp1(), line(2, winter));
    b.insert(database.ventasp1(), line(3, summer));
  });
  std::vector<qint64> stored;
  for (const ResultRow& row : database.rawSelect("SELECT updated_at FROM ventasp1 ORDER BY linea")) {
    stored.push_back(row.read<qint64>("updated_at"));
  }
  EXPECT_EQ(stored, (std::vector<qint64>{1729989000, 1729992600, 1729989000}));
}

TEST_F(ValuesTest, StoredValuesReadByTheColumnType) {
  struct Case {
    const char* column;
    SqlValue stored;
    std::function<void(const Ventasp1Data&)> check;
  };
  // The pair 7.9 and -7.9 shows truncation toward zero: rounding down would turn -7.9 into -8.
  const std::vector<Case> cases = {
      {"linea", 7.9, [](const Ventasp1Data& r) { EXPECT_EQ(r.linea, 7); }},
      {"linea", -7.9, [](const Ventasp1Data& r) { EXPECT_EQ(r.linea, -7); }},
      {"linea", "12", [](const Ventasp1Data& r) { EXPECT_EQ(r.linea, 12); }},
      {"impuesto", 0, [](const Ventasp1Data& r) { EXPECT_EQ(r.impuesto, false); }},
      {"impuesto", 1, [](const Ventasp1Data& r) { EXPECT_EQ(r.impuesto, true); }},
      {"impuesto", nullptr, [](const Ventasp1Data& r) { EXPECT_FALSE(r.impuesto.has_value()); }},
      {"cantidad", 3, [](const Ventasp1Data& r) { EXPECT_EQ(r.cantidad, 3.0); }},
      {"producto", 42, [](const Ventasp1Data& r) { EXPECT_EQ(r.producto, "42"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.stored.describe().toStdString());
    database.rawExecute("DELETE FROM ventasp1");
    storeRaw(c.column, c.stored);
    c.check(database.select(database.ventasp1()).getSingle());
  }
}

TEST_F(ValuesTest, BooleanOtherThanZeroReadsTrueButTheCheckRefusesWritingIt) {
  // Values another program may have left in a flag column.
  const std::vector<std::pair<SqlValue, bool>> cases = {
      {2, true}, {-1, true}, {0.5, true}, {0.0, false}, {"2", true}, {"0", false}, {"S", true},
  };
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(stored.describe().toStdString());
    database.rawExecute("DELETE FROM ventasp1");
    // The CHECK on impuesto would refuse these values, so it is lifted for the planting alone and
    // must be back in force for the last UPDATE of the test.
    database.rawExecute("PRAGMA ignore_check_constraints = ON");
    storeRaw("impuesto", stored);
    database.rawExecute("PRAGMA ignore_check_constraints = OFF");
    EXPECT_EQ(database.select(database.ventasp1()).getSingle().impuesto, expected);
  }
  // The row left by the last pass is needed here: a CHECK is evaluated per updated row, so on an
  // empty table nothing would be thrown.
  EXPECT_THROW(database.rawExecute("UPDATE ventasp1 SET impuesto = 2"), SqliteError);
}

TEST_F(ValuesTest, AnUnreadableRowIsLeftOutOfListsAndFailsStrictReadsNamingItsKey) {
  // Values of the wrong kind, written by another program.
  const std::vector<std::tuple<const char*, SqlValue, const char*>> cases = {
      {"cantidad", "abc", "linea 1"},                 // a text in a real column
      {"subtotal", QByteArray("\x01\x02", 2), "linea 1"},  // a blob in a real column
      {"linea", "x12", "linea x12"},                  // a text that is no integer
      {"producto", nullptr, "linea 1"},
  };
  for (const auto& [column, value, key] : cases) {
    SCOPED_TRACE(column);
    // Otherwise a message logged by an earlier case could satisfy the log check of this one.
    home.clearLog();
    database.rawExecute("DROP TABLE ventasp1");
    // Rebuilding the table without NOT NULL lets the null producto be stored; SQLite accepts a
    // plain NULL in a column definition.
    database.rawExecute(QString::fromStdString(Ventasp1Columns::decl().createStatement()).replace(" NOT NULL", " NULL"));
    storeRaw(column, value);
    database.insert(database.ventasp1(), line(2));
    const QString named = QStringLiteral("Row of \"ventasp1\" (empresa_id 001, id 1, %1) cannot be read: Column \"%2\"")
                              .arg(QLatin1String(key), QLatin1String(column));

    // Lists and searches keep the rest of the table.
    const auto& t = database.ventasp1();
    const auto listed = database.select(t).get();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].linea, 2);
    const auto& p = database.productos();
    EXPECT_EQ(database.select(t).join({leftOuterJoin(p, p.producto.eq(t.producto))}).get().size(), 1u);
    EXPECT_TRUE(home.logged(QStringLiteral("[DB] ") + named));

    // The rows a write stands on are read strictly.
    try {
      database.select(t).getAllOrFail();
      ADD_FAILURE() << "no ReadError";
    } catch (const ReadError& e) {
      EXPECT_TRUE(e.message().startsWith(named)) << e.what();
    }
    EXPECT_THROW(database.select(t).join({leftOuterJoin(p, p.producto.eq(t.producto))}).getAllOrFail(), ReadError);
    // Null would say that no row exists, so a row that exists but cannot be read has to throw
    // instead.
    EXPECT_THROW(database.select(t).getSingleOrNull(), ReadError);
  }
}

TEST_F(ValuesTest, BytesRoundTripAndTextReadsAsItsCharacterCodes) {
  auto& t = database.probe();
  ProbeCompanion c;
  c.empresaId = "001";
  c.id = "15";
  // The explicit length keeps the bytes after the embedded zero; without it the array would end
  // after four bytes.
  c.imagenBlob = QByteArray("\x89PNG\0\x01", 6);
  c.pin = "1";
  database.insert(t, c);
  EXPECT_EQ(database.select(t).getSingle().imagenBlob, QByteArray("\x89PNG\0\x01", 6));
  database.rawExecute("UPDATE probe SET imagen_blob = 'AB'");
  EXPECT_EQ(database.select(t).getSingle().imagenBlob, QByteArray("AB"));
}

TEST_F(ValuesTest, RowJsonHasFieldKeysInColumnOrderAndMillisecondDates) {
  database.insert(database.ventasp1(), line(1));
  const Json j = database.select(database.ventasp1()).getSingle().toJson();
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  // Keys sorted by name would start with cantidad, so this list also pins the column order.
  EXPECT_EQ(keys, (std::vector<std::string>{"empresaId", "id", "linea", "producto", "cantidad", "fraccion", "precio",
                                            "descuento", "subtotal", "impuesto", "imptosvlr", "total", "numfra", "notas",
                                            "comanda", "updatedAt"}));
  EXPECT_TRUE(j["updatedAt"].is_number_integer());
  EXPECT_EQ(j["updatedAt"].get<qint64>(), at("2024-05-01T10:15:30").toMSecsSinceEpoch());
  // A null column keeps its key with a null value.
  EXPECT_TRUE(j["impuesto"].is_null());
  EXPECT_TRUE(j["cantidad"].is_number_float());
}

TEST_F(ValuesTest, FromJsonConversions) {
  Json j = Json::parse(R"({"empresaId":"001","id":1,"linea":2,"producto":"P","cantidad":5,"fraccion":"F","precio":1.5,
    "descuento":0,"subtotal":0,"impuesto":null,"imptosvlr":0,"total":0,"numfra":1,"updatedAt":"2024-05-01"})");
  const Ventasp1Data row = Ventasp1Data::fromJson(j);
  EXPECT_EQ(row.cantidad, 5.0);
  // A date without a time is taken as the start of that day in local time.
  EXPECT_EQ(row.updatedAt, QDate(2024, 5, 1).startOfDay());
  EXPECT_FALSE(row.notas.has_value());

  j["updatedAt"] = 1714558530000LL;
  EXPECT_EQ(Ventasp1Data::fromJson(j).updatedAt.toMSecsSinceEpoch(), 1714558530000LL);

  // Each pass spoils one key of a good object, so the throw can come from that key alone. JSON is
  // stricter than stored data: 2.5 is refused for linea although a stored 7.9 reads as 7, and 1 is
  // no boolean here.
  for (const auto& [key, bad] : std::vector<std::pair<std::string, Json>>{
           {"cantidad", "5"}, {"updatedAt", "yesterday"}, {"producto", nullptr}, {"linea", 2.5}, {"impuesto", 1}}) {
    SCOPED_TRACE(key);
    Json broken = j;
    broken[key] = bad;
    EXPECT_THROW(Ventasp1Data::fromJson(broken), ReadError);
  }
}

TEST_F(ValuesTest, TextFormsOfRowsAndCompanions) {
  ProbeData row{.empresaId = "001", .id = "15", .imagenBlob = QByteArray("\x89P", 2), .activo = true, .pin = "secret",
                .peso = 12.0, .fotoOpcional = std::nullopt};
  // Bytes print as decimal numbers, 0x89 as 137 and "P" as 80, and pin is masked so that a logged
  // row does not show it.
  EXPECT_EQ(row.toString(),
            "ProbeData(empresaId: 001, id: 15, imagenBlob: [137, 80], activo: true, pin: ***, peso: 12.0, "
            "fotoOpcional: null)");
  ProbeCompanion c;
  c.id = "15";
  EXPECT_EQ(c.toString(),
            "ProbeCompanion(empresaId: Value.absent(), id: Value(15), imagenBlob: Value.absent(), activo: Value.absent(), "
            "pin: Value.absent(), peso: Value.absent(), fotoOpcional: Value.absent(), rowid: Value.absent())");
  // This local hides the fixture's line() method. The row never passes through the database, so
  // its 250 ms are still there to print.
  Ventasp1Data line{.empresaId = "001", .id = 1, .linea = 1, .producto = "P", .precio = 0.1,
                    .updatedAt = at("2024-05-01T10:15:30.250")};
  EXPECT_TRUE(line.toString().startsWith("Ventasp1Data(empresaId: 001, id: 1, linea: 1, producto: P, cantidad: 0.0, "));
  EXPECT_TRUE(line.toString().contains("precio: 0.1, "));
  EXPECT_TRUE(line.toString().endsWith("updatedAt: 2024-05-01 10:15:30.250)"));
}

TEST_F(ValuesTest, RowEqualityAndHash) {
  ProbeData a{.empresaId = "001", .id = "1", .imagenBlob = QByteArray("ab"), .peso = 0.0};
  ProbeData b = a;
  b.imagenBlob = QByteArray("a") + QByteArray("b");
  // 0.0 and -0.0 compare equal although their bits differ, so the hash must not be taken from the
  // raw bits.
  b.peso = -0.0;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hashCode(), b.hashCode());

  ProbeData nan = a;
  nan.peso = std::numeric_limits<double>::quiet_NaN();
  ProbeData nanCopy = nan;
  // NaN is unequal to itself, so this holds only because an object compared with itself counts as
  // equal; the copy below gets no such shortcut.
  EXPECT_TRUE(nan == nan);
  EXPECT_FALSE(nan == nanCopy);

  ProbeData none = a;
  none.peso = std::nullopt;
  EXPECT_NE(a, none);

  Ventasp1Data local{.empresaId = "001", .updatedAt = at("2024-05-01T10:15:30")};
  Ventasp1Data utc = local;
  utc.updatedAt = local.updatedAt.toUTC();
  // QDateTime's own comparison looks at the instant alone, so row equality has to compare the time
  // mark as well.
  EXPECT_NE(local, utc);  // same instant, other mark
}

TEST_F(ValuesTest, ToColumnsOfRowsLeaveNullsOutAndCompanionsWriteThem) {
  Ventasp1Data row{.empresaId = "001", .id = 1, .linea = 1, .producto = "P", .updatedAt = at("2024-05-01T10:15:30")};
  EXPECT_FALSE(row.toColumns().contains("impuesto"));
  // Sixteen columns less the three nulls impuesto, notas and comanda.
  EXPECT_EQ(row.toColumns().size(), 13u);
  Ventasp1Companion c;
  // Assigning nullopt makes the field present with a null value, which is different from never
  // setting it.
  c.impuesto = std::nullopt;
  EXPECT_TRUE(c.toColumns().contains("impuesto"));
  EXPECT_TRUE(c.toColumns().value("impuesto").isNull());
  EXPECT_EQ(c.toColumns().size(), 1u);

  // A row's companion writes every column, so an upsert of it keeps nulls as stored.
  const Ventasp1Companion full = row.toCompanion();
  EXPECT_FALSE(full.impuesto.present());
  EXPECT_EQ(full.toColumns(), row.toColumns());
}

TEST_F(ValuesTest, TableObjectsOfTwoDatabasesAreEqualAndAliasesDiffer) {
  AppDatabase other{Connection::memory()};
  EXPECT_TRUE(database.ventasp() == other.ventasp());
  EXPECT_EQ(database.ventasp().hashCode(), other.ventasp().hashCode());
  // SQLite uses the name excluded for the incoming row of an upsert, so columns of the alias must
  // be qualified with it while the entity stays ventasp.
  const VentaspTable excluded = database.ventasp().createAlias("excluded");
  EXPECT_FALSE(excluded == database.ventasp());
  EXPECT_EQ(excluded.aliasedName(), "excluded");
  EXPECT_EQ(excluded.entityName(), "ventasp");
  EXPECT_EQ(excluded.id.qualifiedSql(), "\"excluded\".\"id\"");
  EXPECT_FALSE(static_cast<const TableDef&>(database.ventasp()) == static_cast<const TableDef&>(database.ventasp1()));
}

}  // namespace
