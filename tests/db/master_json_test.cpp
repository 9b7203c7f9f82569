/*
 * Tests the conversion between JSON records, row classes and insert values for the tables the
 * database declares. Sample records are generated from each row class's column declarations and
 * then altered, so a new column is covered without editing the samples. The tests go from single
 * conversions on a few tables, through missing and null optional fields, to a round trip over the
 * downloaded tables and a probe of extreme numbers in all tables. The probe alone follows a value
 * past the row and its companion into the checked insert values.
 */
#include "db/app_database.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

namespace {

using Json = nlohmann::ordered_json;

// A complete record of a row class: every field under its name, with a value
// of the column's kind (texts "<field>", integers 7, reals 2.5, flags true,
// date-times a whole second in milliseconds).
template <class Row>
Json sampleRecord() {
  // Nullable columns get a value too, so no field of the record is missing or null. A text's value
  // is its own field name, which shows up a value that landed in the wrong field: empresaId holds
  // "empresaId".
  Json j = Json::object();
  for (const db::ColumnSpec& c : Row::Columns::decl().columns) {
    const std::string key = c.fieldName.toStdString();
    switch (c.type) {
      case db::ColType::Text: j[key] = key; break;
      case db::ColType::Integer: j[key] = 7; break;
      case db::ColType::Real: j[key] = 2.5; break;
      case db::ColType::Boolean: j[key] = true; break;
      case db::ColType::DateTime: j[key] = 1714557600000LL; break;
      case db::ColType::Bytes: j[key] = Json::array({137, 80}); break;
    }
  }
  return j;
}

Json product() { return sampleRecord<db::Producto>(); }

// The record comes in by value, so each case changes a copy. An existing key keeps its place and
// gets the new value; an absent one, such as empresa_id, is added at the end.
Json with(Json j, const char* key, Json value) {
  j[key] = std::move(value);
  return j;
}
Json without(Json j, const char* key) {
  j.erase(key);
  return j;
}

// Goes through Qt's local time, so the expected number follows the zone of the machine the test
// runs on.
qint64 localMs(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch();
}

TEST(MasterJson, ProductRecordStrictness) {
  struct Case {
    const char* what;
    Json record;
    // What the converted row must show, or none when the record must fail.
    std::optional<std::function<void(const db::Producto&)>> check;
    // Read only when check is empty, so a case without a check must name its field.
    const char* failingField = nullptr;
  };
  const Case cases[] = {
      {"an integer into a real", with(product(), "factor", 12),
       [](const db::Producto& p) { EXPECT_DOUBLE_EQ(p.factor, 12.0); }},
      {"a real into an integer", with(product(), "archivoImagen", 5.0), std::nullopt, "archivoImagen"},
      {"a number into a text", with(product(), "producto", 1001), std::nullopt, "producto"},
      {"a text into a real", with(product(), "factor", "5"), std::nullopt, "factor"},
      {"a flag into a text", with(product(), "estado", true), std::nullopt, "estado"},
      {"a missing key", without(product(), "estado"), std::nullopt, "estado"},
      {"a null", with(product(), "estado", nullptr), std::nullopt, "estado"},
      {"the snake-case key is not read", with(without(product(), "empresaId"), "empresa_id", "001"), std::nullopt,
       "empresaId"},
      {"extra keys are ignored", with(with(product(), "precio", 9.5), "empresa_id", "X"),
       [](const db::Producto& p) { EXPECT_EQ(p.empresaId, QStringLiteral("empresaId")); }},
      {"texts are not trimmed", with(product(), "descripcion", "  Cafe  "),
       [](const db::Producto& p) { EXPECT_EQ(p.descripcion, QStringLiteral("  Cafe  ")); }},
      {"date-time from milliseconds", with(product(), "updatedAt", 1714557600123LL),
       [](const db::Producto& p) {
         // The 123 milliseconds past the second survive in the row; the cut to whole seconds
         // belongs to the insert values, as the edge numbers further down check.
         EXPECT_EQ(p.updatedAt.toMSecsSinceEpoch(), 1714557600123LL);
         EXPECT_EQ(p.updatedAt.timeSpec(), Qt::LocalTime);
       }},
      {"date-time from a local date-and-time text", with(product(), "updatedAt", "2024-05-01 10:00:00"),
       [](const db::Producto& p) { EXPECT_EQ(p.updatedAt.toMSecsSinceEpoch(), localMs(2024, 5, 1, 10, 0, 0)); }},
      {"date-time with a T", with(product(), "updatedAt", "2024-05-01T10:00:00"),
       [](const db::Producto& p) { EXPECT_EQ(p.updatedAt.toMSecsSinceEpoch(), localMs(2024, 5, 1, 10, 0, 0)); }},
      {"date-time from a date alone", with(product(), "updatedAt", "2024-05-01"),
       [](const db::Producto& p) { EXPECT_EQ(p.updatedAt.toMSecsSinceEpoch(), localMs(2024, 5, 1, 0, 0, 0)); }},
      {"date-time with Z", with(product(), "updatedAt", "2024-05-01T10:00:00Z"),
       [](const db::Producto& p) { EXPECT_EQ(p.updatedAt.toMSecsSinceEpoch(), 1714557600000LL); }},
      {"date-time with an offset", with(product(), "updatedAt", "2024-05-01T12:00:00+02:00"),
       [](const db::Producto& p) { EXPECT_EQ(p.updatedAt.toMSecsSinceEpoch(), 1714557600000LL); }},
      {"an unparsable date text", with(product(), "updatedAt", "ayer"), std::nullopt, "updatedAt"},
      {"a date followed by rubbish", with(product(), "updatedAt", "2024-05-01garbage"), std::nullopt, "updatedAt"},
      {"an impossible time", with(product(), "updatedAt", "2024-05-01T25:00:00"), std::nullopt, "updatedAt"},
      {"a real into a date-time", with(product(), "updatedAt", 1714557600000.0), std::nullopt, "updatedAt"},
      {"a flag into a date-time", with(product(), "updatedAt", true), std::nullopt, "updatedAt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.check) {
      db::Producto row;
      ASSERT_NO_THROW(row = db::Producto::fromJson(c.record));
      (*c.check)(row);
    } else {
      try {
        db::Producto::fromJson(c.record);
        ADD_FAILURE() << "converted";
      } catch (const db::DbError& e) {
        // Naming the field matters: a record refused on account of some other field would
        // otherwise pass.
        EXPECT_TRUE(e.message().contains(QLatin1String(c.failingField))) << e.message().toStdString();
      }
    }
  }
}

// The rules hold on every downloaded table: integers into its reals, and a
// record that lacks one required key fails.
TEST(MasterJson, OtherTablesOfTheIssue) {
  EXPECT_DOUBLE_EQ(db::Caja::fromJson(with(sampleRecord<db::Caja>(), "valormaxcf", 500)).valormaxcf, 500.0);
  EXPECT_THROW(db::Caja::fromJson(without(sampleRecord<db::Caja>(), "secuencial")), db::DbError);
  EXPECT_DOUBLE_EQ(db::Cliente::fromJson(with(sampleRecord<db::Cliente>(), "cupo", 1500)).cupo, 1500.0);
  EXPECT_THROW(db::Cliente::fromJson(without(sampleRecord<db::Cliente>(), "ctamayorcliente")), db::DbError);
  EXPECT_DOUBLE_EQ(db::FormasPagoData::fromJson(with(sampleRecord<db::FormasPagoData>(), "recargo", 5)).recargo, 5.0);
  EXPECT_THROW(db::FormasPagoData::fromJson(without(sampleRecord<db::FormasPagoData>(), "ctamayor")), db::DbError);
  EXPECT_DOUBLE_EQ(db::Termino::fromJson(with(sampleRecord<db::Termino>(), "cantdias", 30)).cantdias, 30.0);
  // A real is refused by an integer column even when it is whole: 13.0 is not read as 13.
  EXPECT_THROW(db::TipoidenData::fromJson(with(sampleRecord<db::TipoidenData>(), "largo", 13.0)), db::DbError);
  // A period keeps its dates as the texts received.
  const db::Periodo periodo = db::Periodo::fromJson(with(sampleRecord<db::Periodo>(), "fechaini", "01/05/2024"));
  EXPECT_EQ(periodo.toJson()["fechaini"], "01/05/2024");
  EXPECT_TRUE(periodo.toJson()["updatedAt"].is_number_integer());
}

TEST(MasterJson, OptionalAddressFieldsOfClientes2) {
  Json record = sampleRecord<db::Clientes2Data>();
  // Five optional keys are removed and the sixth is set to null, so both ways of giving no value
  // are read.
  for (const char* key : {"proveedor", "referencia", "coordenadas", "telefono", "email"}) record.erase(key);
  record["coordenadasGps"] = nullptr;
  const db::Clientes2Data row = db::Clientes2Data::fromJson(record);
  EXPECT_FALSE(row.email.has_value());
  EXPECT_FALSE(row.coordenadasGps.has_value());
  const Json json = row.toJson();
  // toJson writes every column of the table, empty ones as null, hence 13 keys. toColumns leaves
  // the six empty ones out: 13 - 6 = 7.
  EXPECT_EQ(json.size(), 13u);
  EXPECT_TRUE(json["email"].is_null());
  EXPECT_EQ(row.toColumns().size(), 7);
  const db::Clientes2Companion companion = row.toCompanion();
  // An empty optional becomes an absent field in the companion, not a present null, while estado,
  // which the record gave, is present.
  EXPECT_FALSE(companion.email.present());
  EXPECT_TRUE(companion.estado.present());
  EXPECT_FALSE(companion.rowid.present());
  // A required key stays required.
  EXPECT_THROW(db::Clientes2Data::fromJson(without(sampleRecord<db::Clientes2Data>(), "ubicacion")), db::DbError);
}

// toJson then fromJson gives the same row, for each of the downloaded tables.
template <class Row>
class DownloadedRoundTrip : public ::testing::Test {};

using DownloadedRows =
    ::testing::Types<db::Bodega, db::Caja, db::Cliente, db::Clientes2Data, db::FormasPagoData, db::Periodo,
                     db::TipoprecioData, db::Precio, db::Precios2Data, db::Producto, db::Ingrediente, db::StockData,
                     db::SubtiposCliente, db::Termino, db::Impuesto, db::TipoidenData, db::TiposCliente>;
TYPED_TEST_SUITE(DownloadedRoundTrip, DownloadedRows);

TYPED_TEST(DownloadedRoundTrip, ToJsonThenFromJson) {
  const TypeParam row = TypeParam::fromJson(sampleRecord<TypeParam>());
  const Json json = row.toJson();
  // ordered_json holds its keys as a sequence, so this comparison fails on a changed order as well
  // as on a changed value.
  EXPECT_EQ(json, sampleRecord<TypeParam>());  // keys in column order, values as received
  EXPECT_EQ(TypeParam::fromJson(json), row);
  const auto companion = row.toCompanion();
  EXPECT_FALSE(companion.rowid.present());
  EXPECT_EQ(companion.toColumns().size(), row.toColumns().size());
}

// An edge number in one column of a record, and whether the row reader
// takes it; a value it takes is written exactly as the number says.
struct EdgeNumber {
  // Kept as text because several of these numbers fit no 64-bit integer; the expected value is
  // worked out from the same text, apart from the reader.
  const char* json;
  bool taken;
};

// The number `text` (a whole number of JSON, any size) or none.
std::optional<__int128> wholeNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  __int128 n = 0;
  const bool negative = text[0] == '-';
  for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    // The bound is tested before the multiplication: n is at most 2^100 when it is multiplied, so
    // n * 10 + 9 stays far below the 2^127 limit. A point or an exponent also gives none, so
    // "1e19" is not a whole number by this reading.
    if (text[i] < '0' || text[i] > '9' || n > (__int128(1) << 100)) return std::nullopt;
    n = n * 10 + (text[i] - '0');
  }
  return negative ? -n : n;
}

// What is wrong with the value written for `edge` in `column`, or nothing.
QString misfit(const db::ColumnSpec& column, const EdgeNumber& edge, const db::SqlValue& written) {
  const std::string text = edge.json;
  switch (column.type) {
    case db::ColType::Integer:
      if (written.isInteger() && wholeNumber(text) == __int128(written.integer())) return {};
      break;
    case db::ColType::DateTime: {
      // Whole seconds, rounded down, of the milliseconds.
      const auto ms = wholeNumber(text);
      // The 128-bit products cannot overflow. For 9223372036854775807 ms the value must be
      // 9223372036854775 s, with 807 ms cut off. For a negative number, rounding down goes away
      // from zero: -1500 ms would need -2 s, as -2000 <= -1500 < -1000.
      if (ms && written.isInteger() && __int128(written.integer()) * 1000 <= *ms && *ms < __int128(written.integer()) * 1000 + 1000) {
        return {};
      }
      break;
    }
    case db::ColType::Real:
      // strtod gives the double nearest to the text, so a number with more digits than a double
      // holds is compared after rounding: 18446744073709551615 is expected as 2^64.
      if (written.isReal() && written.real() == std::strtod(edge.json, nullptr)) return {};
      break;
    case db::ColType::Bytes: {
      // The brackets are cut off, "[255]" giving "255". The written byte goes through quint8
      // because a plain char may be signed and would show 255 as -1.
      const auto byte = wholeNumber(text.substr(1, text.size() - 2));
      if (written.isBlob() && written.blob().size() == 1 && byte && __int128(quint8(written.blob()[0])) == *byte) return {};
      break;
    }
    default:
      return {};
  }
  return QStringLiteral("written as ") + written.describe();
}

template <class Row>
void probeEdgeNumbers(QStringList& failures) {
  // Texts and flags have no entry, so the loop below passes over their columns.
  static const std::map<db::ColType, std::vector<EdgeNumber>> edges = {
      {db::ColType::Integer,
       {{"9223372036854775807", true}, {"-9223372036854775808", true}, {"-0", true}, {"9223372036854775808", false},
        {"18446744073709551615", false}, {"98765432109876543210", false}, {"1e19", false}, {"0.5", false}}},
      {db::ColType::Real,
       {{"18446744073709551615", true}, {"98765432109876543210", true}, {"-9223372036854775809", true}, {"-0", true},
        {"1e308", true}}},
      {db::ColType::DateTime,
       {{"9223372036854775807", true}, {"-62135596800000", true}, {"-0", true}, {"9223372036854775808", false},
        {"18446744073709551615", false}, {"98765432109876543210", false}}},
      {db::ColType::Bytes, {{"[255]", true}, {"[0]", true}, {"[256]", false}, {"[-1]", false}, {"[18446744073709551615]", false}}},
  };
  const db::TableSpec& decl = Row::Columns::decl();
  for (size_t i = 0; i < decl.columns.size(); ++i) {
    const db::ColumnSpec& column = decl.columns[i];
    const auto kind = edges.find(column.type);
    if (kind == edges.end()) continue;
    for (const EdgeNumber& edge : kind->second) {
      const QString where = QStringLiteral("%1.%2 = %3: ").arg(QString::fromStdString(decl.sqlNameUtf8), column.fieldName,
                                                             QString::fromLatin1(edge.json));
      Json record = sampleRecord<Row>();
      // One column at a time gets the edge number while the others keep their sample values, so a
      // refusal points to that column.
      record[column.fieldName.toStdString()] = Json::parse(edge.json);
      std::vector<db::SqlValue> values;
      std::uint64_t mask = 0;
      try {
        db::Database::checkForInsert(Row::fromJson(record).toCompanion(), mask, values);
      } catch (const db::DbError& e) {
        if (edge.taken) failures << where + QStringLiteral("refused: ") + e.message();
        continue;
      }
      if (!edge.taken) {
        failures << where + QStringLiteral("taken");
        continue;
      }
      size_t at = 0;
      // values holds only the columns present, in column order, and bit k of mask tells whether
      // column k is among them. The place of column i is the number of set bits below i: with mask
      // 1011 in binary, column 3 is at place 2.
      for (size_t k = 0; k < i; ++k) at += (mask >> k) & 1;
      const QString wrong = misfit(column, edge, values.at(at));
      if (!wrong.isEmpty()) failures << where + wrong;
    }
  }
}

// Every table's JSON reader, probed with the numbers at the edges of its
// columns: a whole number past 64 bits never turns negative or wraps, in an
// integer, a date-time or a byte; a value that does not fit is refused with
// its record, and one that fits is written as it is.
TEST(MasterJson, EdgeNumbersInEveryTableAreWrittenExactlyOrRefused) {
  // Misfits are collected instead of asserted one by one, so a single run names each table, column
  // and number that failed.
  QStringList failures;
// The row class is reached through the companion, so the macro need not know how that class is
// named. The accessor argument belongs to the form of the table list and is not used here.
#define VX_PROBE_TABLE(Decl, accessor) probeEdgeNumbers<db::Decl##Companion::Row>(failures);
  VX_ALL_TABLES(VX_PROBE_TABLE)
#undef VX_PROBE_TABLE
  EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

}  // namespace
