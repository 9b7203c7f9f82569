/*
 * Checks how downloaded master data gets into the local tables and how the small reader classes
 * pick values back out. Rows start as JSON or plain structs, become companions, go in through
 * upsert, update or batch, and return through typed selects or static readers such as SessionTill,
 * PriceRules and SyncSchedule. The tests share the fixture's `database`, and the fixture helpers
 * build rows that differ in just a few fields, so that a result can be traced to one change. The
 * sync tests add a fixed time zone and a seeded company row, which they alter through raw SQL to
 * reach stored forms that typed writes would not produce.
 */
#include "db/app_database.h"
#include "db/company_parameters.h"
#include "db/payment_forms.h"
#include "db/pin_digest.h"
#include "db/price_rules.h"
#include "db/product_image.h"
#include "db/session_till.h"
#include "db/sync_schedule.h"

#include "db_test_support.h"
#include "scoped_time_zone.h"

#include <QDateTime>

#include <gtest/gtest.h>


namespace {

using Json = nlohmann::ordered_json;

// Builds a local time, midnight by default, so the instant behind the same arguments moves with
// the zone of the process. Compare it with stored instants only where the stored value was local
// time as well.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

// Holds the row builders shared by the tests below. Whatever a test doesn't pass in is a constant
// here, timestamps included, so whole rows can be compared with ==.
class MasterTables : public dbtest::MemoryDbTest {
 protected:
  // The table name goes into the SQL text because an identifier can't be bound as a parameter.
  // Pass plain table names written in the test.
  qint64 count(const QString& table) {
    return database.rawSelectSingle(QStringLiteral("SELECT COUNT(*) AS c FROM \"%1\"").arg(table))
        .read<qint64>(QStringLiteral("c"));
  }

  db::Precio price(const char* producto, const char* codigo, double precio) {
    return {QStringLiteral("001"), QString::fromLatin1(producto), QString::fromLatin1(codigo), QStringLiteral("P"),
            precio, 0.0, at(2024, 5, 1, 8)};
  }

  // The login is fixed to "ana", so two calls describe the same person in different companies or
  // tills. PIN and phone hold the placeholder, which lets a test see whether a later write touched
  // them.
  db::UsuariosCompanion userRow(const char* empresa, const char* caja) {
    db::UsuariosCompanion c;
    c.login = QStringLiteral("ana");
    c.nombres = QStringLiteral("Ana");
    c.apellidos = QStringLiteral("Paz");
    c.pin = QString::fromLatin1(db::PinDigest::kPlaceholder);
    c.telefono = QString::fromLatin1(db::PinDigest::kPlaceholder);
    c.vendedor = QStringLiteral("V1");
    c.caja = QString::fromLatin1(caja);
    c.supervisor = QStringLiteral("S");
    c.empresaId = QString::fromLatin1(empresa);
    c.archivoImagen = qint64(0);
    c.updatedAt = at(2024, 5, 1, 9);
    return c;
  }

  // Puts each form in company "001" with "1101" as its second-to-last text but one, the value that
  // the credit test further down compares against.
  db::FormasPagoData form(const char* codigo, const char* indicador, double recargo = 0.0) {
    return {QStringLiteral("001"), QString::fromLatin1(codigo), QStringLiteral("Forma"), QString::fromLatin1(indicador),
            recargo, QStringLiteral("FP"), QStringLiteral("1101"), QStringLiteral("A"), at(2024, 5, 1)};
  }
};

// A downloaded row goes in through its companion and comes back equal; an
// upsert replaces the row of its key and leaves the other keys alone.
TEST_F(MasterTables, UpsertReplacesByKeyAndLeavesOtherKeys) {
  // The third write has the company, product and code of the first, so 1.5 becomes 3.5 and two
  // rows remain, not three.
  database.upsert(database.precios(), price("P1", "01", 1.5).toCompanion());
  database.upsert(database.precios(), price("P1", "02", 2.5).toCompanion());
  database.upsert(database.precios(), price("P1", "01", 3.5).toCompanion());
  // SQL promises no row order without ORDER BY, and the checks below go by index.
  const auto rows = database.select(database.precios()).orderBy({database.precios().codigo.asc()}).get();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], price("P1", "01", 3.5));
  EXPECT_EQ(rows[1], price("P1", "02", 2.5));

  // One quantity range per product: the second replaces the first.
  const auto range = [](double from, double to) {
    // Only the bounds vary. Since the second range replaces the first although both bounds differ,
    // the bounds can't be part of the table's key.
    return db::Precios2Data{QStringLiteral("001"), QStringLiteral("P1"), from, to, 1.0, 5.0, at(2024, 5, 1)};
  };
  // The statements take effect in list order, so 10 to 99 is the range that survives. Swapping the
  // two would leave 1 to 9.
  database.batch([&](db::Batch& b) {
    b.upsertAll(database.precios2(), {range(1, 9).toCompanion(), range(10, 99).toCompanion()});
  });
  const auto ranges = database.select(database.precios2()).get();
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].unidesde, 10.0);
}

// The download converts each record on its own: a bad record is counted and
// skipped, the others are stored in one batch.
TEST_F(MasterTables, BatchWithOneBadRecordStoresTheOthers) {
  // The second record fails because its estado is null. The third is good although its updatedAt
  // is text: the reader takes both milliseconds and a date text.
  const Json registros = Json::parse(R"([
    {"empresaId":"001","bodega":"01","descripcion":"Central","direccion":"Av. 1","telefono":"","email":"","estado":"A","updatedAt":1714557600000},
    {"empresaId":"001","bodega":"02","descripcion":"Norte","direccion":"Av. 2","telefono":"","email":"","estado":null,"updatedAt":1714557600000},
    {"empresaId":"001","bodega":"03","descripcion":"Sur","direccion":"Av. 3","telefono":"","email":"","estado":"A","updatedAt":"2024-05-01 10:00:00"}
  ])");
  std::vector<db::BodegasCompanion> companions;
  int failed = 0;
  for (const Json& record : registros) {
    // The try sits inside the loop so that one failure costs one record. fromJson throws before
    // push_back runs, so the list holds only records that converted completely.
    try {
      companions.push_back(db::Bodega::fromJson(record).toCompanion());
    } catch (const db::DbError&) {
      ++failed;
    }
  }
  database.batch([&](db::Batch& b) { b.upsertAll(database.bodegas(), companions); });
  EXPECT_EQ(failed, 1);
  const auto rows = database.select(database.bodegas()).orderBy({database.bodegas().bodega.asc()}).get();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].bodega, QStringLiteral("01"));
  EXPECT_EQ(rows[1].bodega, QStringLiteral("03"));
  // The date text carries no zone and is read as local time, hence the comparison with at(), which
  // holds in whichever zone the test runs.
  EXPECT_EQ(rows[1].updatedAt, at(2024, 5, 1, 10));
}

TEST_F(MasterTables, OneUserRowAcrossTwoCompanies) {
  database.upsert(database.usuarios(), userRow("001", "001"));
  // A later login into another company writes every column but login, pin and telefono.
  db::UsuariosCompanion refresh = userRow("002", "005");
  // An absent field is left out of the UPDATE, so the stored value stays. Setting an empty string
  // instead would overwrite it.
  refresh.login = db::FieldValue<QString>::absent();
  refresh.pin = db::FieldValue<QString>::absent();
  refresh.telefono = db::FieldValue<QString>::absent();
  // The result is the number of changed rows. The condition names the login alone, so the row is
  // found although it still belongs to company "001".
  EXPECT_EQ(database.update(database.usuarios(), database.usuarios().login.eq(QStringLiteral("ana")), refresh), 1);
  const auto rows = database.select(database.usuarios()).get();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].empresaId, QStringLiteral("002"));
  EXPECT_EQ(rows[0].pin, QString::fromLatin1(db::PinDigest::kPlaceholder));
  // The till code comes from the refreshed row, 005, and is looked up by login without a company.
  // A login that matches no row gives "001".
  EXPECT_EQ(db::SessionTill::tillCode(database, QStringLiteral("ana")), QStringLiteral("005"));
  EXPECT_EQ(db::SessionTill::tillCode(database, QStringLiteral("ANA")), QStringLiteral("001"));  // exact login only

  // The text forms mask the PIN; equality still sees it.
  db::Usuario withPin = rows[0];
  // withPin is a copy, so the digest exists in memory only and the stored row keeps its
  // placeholder.
  withPin.pin = db::PinDigest::make(QStringLiteral("1234"));
  EXPECT_FALSE(withPin.toString().contains(withPin.pin));
  EXPECT_TRUE(withPin.toString().contains(QStringLiteral("pin: ***")));
  EXPECT_FALSE(withPin == rows[0]);
  // Companions have a text form of their own, so the masking has to be checked there separately.
  db::UsuariosCompanion pinChange;
  pinChange.pin = withPin.pin;
  EXPECT_FALSE(pinChange.toString().contains(withPin.pin));
  // rows[0] still carries the placeholder, which is not the digest of the entered PIN, so verify
  // answers false.
  EXPECT_FALSE(db::PinDigest::verify(QStringLiteral("7359"), rows[0].pin));
}

TEST_F(MasterTables, TillOfTheSession) {
  // The values differ from the fallbacks tested below: price list "03" against "01", warehouse
  // "B2" against "01", VAT 15 against 0. A reader that ignored the till would therefore be
  // noticed.
  db::Caja till = db::Caja::fromJson(Json::parse(R"({"empresaId":"001","caja":"005","descripcion":"Caja 5",
    "mensaje":"Gracias","serie":"001-005","tipotrx":"FA","trxdescrip":"Factura","secuencial":"000000123",
    "bodega":"B2","impuesto":"IVA","impdescrip":"IVA 15","porcentajeIva":15,"recargo":"R1","recargodescrip":"",
    "porcentajeRecargo":0,"valormaxcf":50,"tipoPrecio":"03","moneda":"USD","estado":"A","updatedAt":1714557600000})"));
  database.upsert(database.cajas(), till.toCompanion());
  const QString ana = QStringLiteral("ana");
  // Till 005 is already stored, but the fallback code 001 has no row of its own, so the search
  // ends with nothing.
  EXPECT_FALSE(db::SessionTill::find(database, QStringLiteral("001"), ana));  // no user row: till "001"
  // The readers accept a missing till and answer with defaults, so callers can pass on the result
  // of find() without testing it first.
  EXPECT_EQ(db::SessionTill::priceListOf(std::nullopt), QStringLiteral("01"));
  EXPECT_EQ(db::SessionTill::warehouseOf(std::nullopt), QStringLiteral("01"));
  EXPECT_EQ(db::SessionTill::transactionTypeOf(std::nullopt), QStringLiteral("01"));
  EXPECT_EQ(db::SessionTill::vatPercentOf(std::nullopt), 0.0);
  // Without a till there is no limit to compare with, so even a huge total doesn't ask for a named
  // customer.
  EXPECT_FALSE(db::SessionTill::needsNamedCustomer(std::nullopt, 1e9));

  // The user row now points at till 005, which completes the path from login to till code to till
  // row.
  database.upsert(database.usuarios(), userRow("001", "005"));
  const auto found = db::SessionTill::find(database, QStringLiteral("001"), ana);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, till);
  EXPECT_EQ(db::SessionTill::priceListOf(found), QStringLiteral("03"));
  EXPECT_EQ(db::SessionTill::warehouseOf(found), QStringLiteral("B2"));
  EXPECT_DOUBLE_EQ(db::SessionTill::vatPercentOf(found), 15.0);
  // The limit itself is still allowed: with valormaxcf at 50, a total of 50.00 passes and 50.01
  // needs a named customer.
  EXPECT_FALSE(db::SessionTill::needsNamedCustomer(found, 50.0));
  EXPECT_TRUE(db::SessionTill::needsNamedCustomer(found, 50.01));
  // The login still leads to code 005, but the till is searched within the company passed in, and
  // "002" has none.
  EXPECT_FALSE(db::SessionTill::find(database, QStringLiteral("002"), ana));
}

TEST_F(MasterTables, DefaultCompanyRowWithoutLogo) {
  // cia_idt is a JSON number too large for 32 bits, yet the column is text, so the conversion must
  // keep all thirteen digits. There is no key for the web page, which ends up empty.
  const Json company = Json::parse(R"({"cia_nomext":"Vextora S.A.","cia_nomcomp":"Vextora","cia_idt":1790012345001,
    "cia_dir1":"Av. Amazonas","cia_dir2":"Quito","cia_tel1":"022","cia_email":"a@b.ec"})");
  const QDateTime now = at(2024, 5, 1, 12);
  database.upsert(database.parametros(),
                  db::CompanyParameters::defaultRow(QStringLiteral("001"), company, QStringLiteral("S"), QByteArray(), now));
  const db::Parametro row = database.select(database.parametros()).getSingle();
  EXPECT_EQ(row.nombre, QStringLiteral("Vextora S.A."));
  EXPECT_EQ(row.ruc, QStringLiteral("1790012345001"));
  EXPECT_EQ(row.webpage, QString());  // missing key
  EXPECT_EQ(row.intervaloSync, 25);
  EXPECT_EQ(row.port, 9100);
  EXPECT_EQ(row.paper, QStringLiteral("mm80"));
  // Only the two ends of the address are checked, so the default host can change without touching
  // this test. The port must agree with row.port.
  EXPECT_TRUE(row.destination.startsWith(QStringLiteral("tcp://")));
  EXPECT_TRUE(row.destination.endsWith(QStringLiteral(":9100")));
  EXPECT_TRUE(row.imagenBlob.isEmpty());  // zero bytes: no logo, and the row exists
  // The last sync starts at a fixed old date, not at the `now` that was passed in.
  EXPECT_EQ(row.updatedSync, at(2000, 1, 1));
  const Json json = row.toJson();
  // Flags are stored as 0 and 1 but leave as JSON booleans, dates leave as milliseconds, and an
  // empty image still leaves as an array.
  EXPECT_EQ(json["templateIsAsset"], true);
  EXPECT_EQ(json["saveRendered"], false);
  EXPECT_EQ(json["updatedSync"], at(2000, 1, 1).toMSecsSinceEpoch());
  EXPECT_TRUE(json["imagenBlob"].is_array());

  // A later login refreshes the identity only.
  db::ParametrosCompanion printer;
  // The printer is changed first, so that the refresh after it has a non-default value it could
  // wrongly overwrite.
  printer.destination = QStringLiteral("printer://Caja");
  database.update(database.parametros(), database.parametros().empresa.eq(QStringLiteral("001")), printer);
  // The refresh gets a company object with just the name. Keys it doesn't find are written as
  // empty text, so ruc goes from 1790012345001 to "". Pass the complete object when the other
  // identity fields must survive.
  database.update(database.parametros(), database.parametros().empresa.eq(QStringLiteral("001")),
                  db::CompanyParameters::identityRefresh(Json{{"cia_nomext", "Nueva"}}, QStringLiteral("N"), now));
  const db::Parametro after = database.select(database.parametros()).getSingle();
  EXPECT_EQ(after.nombre, QStringLiteral("Nueva"));
  EXPECT_EQ(after.ruc, QString());
  EXPECT_EQ(after.destination, QStringLiteral("printer://Caja"));
  EXPECT_EQ(after.updatedSync, at(2000, 1, 1));

  // An insert must set every column; a flag column takes only 0 and 1.
  db::ParametrosCompanion partial =
      db::CompanyParameters::defaultRow(QStringLiteral("002"), company, QStringLiteral("S"), QByteArray(), now);
  // One missing column is enough to refuse the insert, and the message names that column. The
  // count below confirms that company "002" was not stored in part.
  partial.desctosybonif = db::FieldValue<QString>::absent();
  try {
    database.upsert(database.parametros(), partial);
    ADD_FAILURE() << "inserted";
  } catch (const db::InvalidDataError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("• desctosybonif: This value was required, but isn't present")));
  }
  EXPECT_EQ(count(QStringLiteral("parametros")), 1);
  // Raw SQL goes past the companions, so this refusal has to come from the table itself.
  EXPECT_THROW(database.rawExecute(QStringLiteral("UPDATE parametros SET template_is_asset = 2")), db::DbError);
}

// Runs its tests in a zone with a large, uneven offset, so that mixing up local time and UTC
// changes the result. On a machine set to UTC such a mix-up would pass unnoticed.
class LocalZoneTables : public MasterTables {
 protected:
  // POSIX zone strings count westwards, so -5:30 means 5 hours 30 minutes ahead of UTC. As a
  // member, the zone is in force before SetUp writes its row.
  testsupport::ScopedTimeZone zone{"IST-5:30"};  // Kolkata, east of UTC

  void SetUp() override {
    // Both Qt and SQLite must see the zone, or the test proves nothing.
    ASSERT_EQ(testsupport::ScopedTimeZone::offsetNow(), 19800);
    database.upsert(database.parametros(), db::CompanyParameters::defaultRow(QStringLiteral("001"), Json::object(),
                                                                              QString(), QByteArray(), at(2024, 5, 1)));
  }
  // The column name is put into the text and the value is bound. SQLite lets a column hold a value
  // of another type, which is how a date text gets into a column normally filled with numbers.
  void store(const QString& column, const db::SqlValue& value) {
    database.rawExecute(QStringLiteral("UPDATE parametros SET %1 = ? WHERE empresa = '001'").arg(column), {value});
  }
};

TEST_F(LocalZoneTables, LastSyncReaderAndRepair) {
  const QString co = QStringLiteral("001");
  struct Case {
    db::SqlValue stored;
    // Empty means that the reader is expected to find no usable date.
    std::optional<qint64> ms;
  };
  // The first two cases are the same instant in seconds and in milliseconds, and the reader must
  // tell them apart by itself. The text without a zone means 10:00 at +5:30, so 04:30 UTC or
  // 1714537800000, while the same clock time with Z gives 1714557600000. Text with trailing
  // garbage is refused whole, not cut down to its date.
  const Case cases[] = {
      {db::SqlValue(qint64(1714557600)), 1714557600000LL},
      {db::SqlValue(qint64(1714557600000LL)), 1714557600000LL},
      // A legacy date text is local time, like every date text the reader takes.
      {db::SqlValue(QStringLiteral("2024-05-01 10:00:00")), at(2024, 5, 1, 10).toMSecsSinceEpoch()},
      {db::SqlValue(QStringLiteral("2024-05-01T10:00:00Z")), 1714557600000LL},
      {db::SqlValue(QStringLiteral("")), std::nullopt},
      {db::SqlValue(QStringLiteral("pronto")), std::nullopt},
      {db::SqlValue(QStringLiteral("2024-05-01garbage")), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.describe().toStdString());
    store(QStringLiteral("updated_sync"), c.stored);
    const auto got = db::SyncSchedule::readLastSync(database, co);
    // Must stay an ASSERT: it makes sure that c.ms holds a value whenever got does, and the
    // comparison below dereferences it.
    ASSERT_EQ(got.has_value(), c.ms.has_value());
    if (got) {
      EXPECT_EQ(got->toMSecsSinceEpoch(), *c.ms);
    }
  }
  // The legacy text was rewritten in place as milliseconds.
  store(QStringLiteral("updated_sync"), QStringLiteral("2024-05-01 10:00:00"));
  // Called for its side effect: reading a legacy text also writes the converted value back.
  db::SyncSchedule::readLastSync(database, co);
  const auto stored = database.rawSelectSingle(QStringLiteral("SELECT updated_sync FROM parametros"));
  // The raw value is compared, type included, so a column still holding the text would fail here
  // even though it reads as the same date.
  EXPECT_EQ(stored.raw(QStringLiteral("updated_sync")), db::SqlValue(at(2024, 5, 1, 10).toMSecsSinceEpoch()));
  EXPECT_FALSE(db::SyncSchedule::readLastSync(database, QStringLiteral("999")));

  // Recording a cycle sets updated_sync alone, as whole seconds.
  EXPECT_TRUE(db::SyncSchedule::recordSync(database, co, QDateTime::fromMSecsSinceEpoch(1714557600750LL)));
  EXPECT_EQ(database.rawSelectSingle(QStringLiteral("SELECT updated_sync FROM parametros")).raw(QStringLiteral("updated_sync")),
            db::SqlValue(qint64(1714557600)));
  EXPECT_EQ(db::SyncSchedule::readLastSync(database, co)->toMSecsSinceEpoch(), 1714557600000LL);
  // The result tells whether a row was written. An unknown company gives false and no exception.
  EXPECT_FALSE(db::SyncSchedule::recordSync(database, QStringLiteral("999"), QDateTime::currentDateTime()));
}

TEST_F(LocalZoneTables, IntervalReader) {
  const QString co = QStringLiteral("001");
  struct Case {
    db::SqlValue stored;
    int minutes;
  };
  // Text that reads as a number counts as that number. Other text and zero fall back to 25, so a
  // caller never gets an interval of 0 from these.
  const Case cases[] = {
      {db::SqlValue(qint64(10)), 10},
      {db::SqlValue(QStringLiteral("12")), 12},
      {db::SqlValue(QStringLiteral("abc")), 25},
      {db::SqlValue(qint64(0)), 25},
  };
  for (const Case& c : cases) {
    store(QStringLiteral("intervalo_sync"), c.stored);
    EXPECT_EQ(db::SyncSchedule::readIntervalMinutes(database, co), c.minutes) << c.stored.describe().toStdString();
  }
  EXPECT_EQ(db::SyncSchedule::readIntervalMinutes(database, QStringLiteral("999")), 25);
}

TEST_F(MasterTables, CashFormIsTheLowestCodeOfIndicatorE) {
  const QString co = QStringLiteral("001");
  EXPECT_EQ(db::PaymentForms::cashFormCode(database, co), QStringLiteral("EF"));
  // ZZ goes in before CA, so taking the first stored form would give the wrong answer. TC has
  // another indicator and is passed over.
  database.upsert(database.formasPago(), form("ZZ", "E").toCompanion());
  database.upsert(database.formasPago(), form("TC", "T", 3).toCompanion());
  database.upsert(database.formasPago(), form("CA", "E").toCompanion());
  EXPECT_EQ(db::PaymentForms::cashFormCode(database, co), QStringLiteral("CA"));
  // Forms are searched per company, so "002" still gets the fallback "EF".
  EXPECT_EQ(db::PaymentForms::cashFormCode(database, QStringLiteral("002")), QStringLiteral("EF"));

  // The indicator decides, not the stored figure: a cash form with 3 on record still charges 0.
  // Indicators are case-sensitive, so "t" charges nothing either.
  EXPECT_EQ(db::PaymentForms::surchargeOf(form("X", "E", 3)), 0.0);
  EXPECT_EQ(db::PaymentForms::surchargeOf(form("X", "T", 3)), 3.0);
  EXPECT_EQ(db::PaymentForms::surchargeOf(form("X", "N", 3)), 3.0);
  EXPECT_EQ(db::PaymentForms::surchargeOf(form("X", "t", 3)), 0.0);
  // Both conditions must hold: indicator N, and a code equal to the form's own "1101". The two
  // lines below break one of them each.
  EXPECT_TRUE(db::PaymentForms::countsAgainstCredit(form("X", "N"), QStringLiteral("1101")));
  EXPECT_FALSE(db::PaymentForms::countsAgainstCredit(form("X", "N"), QStringLiteral("1102")));
  EXPECT_FALSE(db::PaymentForms::countsAgainstCredit(form("X", "T"), QStringLiteral("1101")));
  // This one takes the indicator, unlike SessionTill's method of the same name, which takes a till
  // and a total.
  EXPECT_TRUE(db::PaymentForms::needsNamedCustomer(QStringLiteral("N")));
  EXPECT_TRUE(db::PaymentForms::isCash(QStringLiteral("E")));
}

TEST_F(MasterTables, QuantityRangeAndPriceList) {
  database.upsert(database.precios2(), db::Precios2Data{QStringLiteral("001"), QStringLiteral("P1"), 10, 20, 0.9, 5,
                                                        at(2024, 5, 1)}
                                           .toCompanion());
  // Both bounds belong to the range.
  for (double q : {10.0, 15.0, 20.0}) {
    EXPECT_TRUE(db::PriceRules::rangeFor(database, QStringLiteral("001"), QStringLiteral("P1"), q)) << q;
  }
  // The quantity must be compared as it is: rounding 9.5 up or cutting 20.5 down would bring it
  // into the range.
  for (double q : {9.5, 20.5}) {
    EXPECT_FALSE(db::PriceRules::rangeFor(database, QStringLiteral("001"), QStringLiteral("P1"), q)) << q;
  }
  EXPECT_FALSE(db::PriceRules::rangeFor(database, QStringLiteral("002"), QStringLiteral("P1"), 15));

  database.upsert(database.precios(), price("P1", "01", 4.0).toCompanion());
  EXPECT_TRUE(db::PriceRules::priceFor(database, QStringLiteral("001"), QStringLiteral("P1"), QStringLiteral("01")));
  // Codes are compared as text, so "1" doesn't find "01".
  EXPECT_FALSE(db::PriceRules::priceFor(database, QStringLiteral("001"), QStringLiteral("P1"), QStringLiteral("1")));
  EXPECT_EQ(db::PriceRules::priceListOr(QString()), QStringLiteral("01"));
  EXPECT_EQ(db::PriceRules::priceListOr(QStringLiteral("03")), QStringLiteral("03"));
}

TEST_F(MasterTables, ImageKeyAndLookup) {
  // The key is the plain decimal number as text, without padding or digit grouping, so 1234567
  // stays "1234567".
  EXPECT_EQ(db::ProductImage::key(7), QStringLiteral("7"));
  EXPECT_EQ(db::ProductImage::key(120), QStringLiteral("120"));
  EXPECT_EQ(db::ProductImage::key(-3), QStringLiteral("-3"));
  EXPECT_EQ(db::ProductImage::key(1234567), QStringLiteral("1234567"));
  EXPECT_FALSE(db::ProductImage::hasImage(0));
  // The image is stored under the text key built from 120, and bytesFor is given the number again.
  // Both sides must use the same key form or the lookup finds nothing.
  database.upsert(database.archivo(),
                  db::ProductImage::companion(QStringLiteral("001"), 120, QByteArray::fromHex("8950")));
  EXPECT_EQ(db::ProductImage::bytesFor(database, QStringLiteral("001"), 120), QByteArray::fromHex("8950"));
  EXPECT_FALSE(db::ProductImage::bytesFor(database, QStringLiteral("002"), 120));
  // Number 0 stands for "no image", in line with hasImage(0), so the lookup returns nothing.
  EXPECT_FALSE(db::ProductImage::bytesFor(database, QStringLiteral("001"), 0));
}

TEST_F(MasterTables, NewCustomerInsertAndAddressUpserts) {
  const db::ClientesCompanion customer = db::ClientesCompanion::insert({
      .empresaId = QStringLiteral("001"),
      .idt = QStringLiteral("0912345678"),
      .tipoiden = QStringLiteral("C"),
      .cliente = QString(),
      .nombreRazonsocial = QStringLiteral("Luis Mora"),
      .nombreComercial = QStringLiteral("Luis Mora"),
      .direccion = QStringLiteral("Calle 1"),
      .direccion2 = QString(),
      .telefono = QString(),
      .email = QString(),
      .tipo = QStringLiteral("T1"),
      .subtipo = QStringLiteral("S1"),
      .vendedor = QStringLiteral("V1"),
      .tipoPrecio = QStringLiteral("01"),
      .impuesto = QString(),
      .termino = QString(),
      .consumo = 0.0,
      .cupo = 0.0,
      .estado = QStringLiteral("P"),
      .updatedAt = at(2024, 5, 1, 9),
  });
  // ctamayorcliente isn't among the values given above, yet insert() fills it, and the row reads
  // back as empty text. rowid stays absent, which leaves its value to SQLite.
  EXPECT_TRUE(customer.ctamayorcliente.present());
  EXPECT_FALSE(customer.rowid.present());
  database.upsert(database.clientes(), customer);
  const db::Cliente row = database.select(database.clientes()).getSingle();
  EXPECT_EQ(row.ctamayorcliente, QString());
  EXPECT_EQ(row.estado, QStringLiteral("P"));
  EXPECT_EQ(row.cupo, 0.0);

  // An address upsert whose optional e-mail is absent keeps the stored one.
  db::Clientes2Data address{QStringLiteral("001"), QStringLiteral("0912345678"), 1, QStringLiteral("Casa"),
                            QStringLiteral("Calle 1"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            QStringLiteral("a@b.ec"), std::nullopt, QStringLiteral("A"), at(2024, 5, 1)};
  database.upsert(database.clientes2(), address.toCompanion());
  // toCompanion() turns an empty optional into an absent field, not into NULL. The upsert then
  // leaves the column alone, so this path can't be used to clear a stored e-mail.
  address.email = std::nullopt;
  address.direccion = QStringLiteral("Calle 2");
  database.upsert(database.clientes2(), address.toCompanion());
  const db::Clientes2Data stored = database.select(database.clientes2()).getSingle();
  EXPECT_EQ(stored.direccion, QStringLiteral("Calle 2"));
  EXPECT_EQ(stored.email, QStringLiteral("a@b.ec"));
  EXPECT_FALSE(stored.proveedor.has_value());
}

TEST_F(MasterTables, TextFormsCarryTheirClassNames) {
  const db::ArchivoData image{QStringLiteral("001"), QStringLiteral("15"), QByteArray::fromHex("8950")};
  // Bytes print as decimal numbers: hex 89 is 137 and hex 50 is 80.
  EXPECT_EQ(image.toString(), QStringLiteral("ArchivoData(empresaId: 001, id: 15, imagenBlob: [137, 80])"));
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(image, (db::ArchivoData{QStringLiteral("001"), QStringLiteral("15"), QByteArray("\x89\x50")}));
  db::ArchivoCompanion onlyId;
  onlyId.id = QStringLiteral("15");
  // A field that was never set prints as Value.absent(), which tells it apart from one set to an
  // empty value.
  EXPECT_EQ(onlyId.toString(), QStringLiteral("ArchivoCompanion(empresaId: Value.absent(), id: Value(15), "
                                              "imagenBlob: Value.absent(), rowid: Value.absent())"));
  const db::Termino term{QStringLiteral("001"), QStringLiteral("30"), QStringLiteral("30 DIAS"), 30, QStringLiteral("A"),
                         at(2024, 5, 1, 8)};
  // cantdias is given as 30 but prints as 30.0, and the time is written with milliseconds even
  // when they are zero.
  EXPECT_EQ(term.toString(), QStringLiteral("Termino(empresaId: 001, termino: 30, descripcion: 30 DIAS, cantdias: 30.0, "
                                            "estado: A, updatedAt: 2024-05-01 08:00:00.000)"));
  // Default-built objects are enough, since only the class name and the outer field names are
  // compared.
  EXPECT_TRUE(db::Promocione{}.toString().startsWith(QStringLiteral("Promocione(empresaId: ")));
  EXPECT_TRUE(db::ParametrosCompanion{}.toString().startsWith(QStringLiteral("ParametrosCompanion(empresa: ")));
  EXPECT_TRUE(db::ParametrosCompanion{}.toString().endsWith(QStringLiteral(", rowid: Value.absent())")));
}

}  // namespace
