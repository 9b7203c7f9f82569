#include "db/app_database.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using Json = nlohmann::ordered_json;

// A complete record of a row class: every field under its name, with a value
// of the column's kind (texts "<field>", integers 7, reals 2.5, flags true,
// date-times a whole second in milliseconds).
template <class Row>
Json sampleRecord() {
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

Json with(Json j, const char* key, Json value) {
  j[key] = std::move(value);
  return j;
}
Json without(Json j, const char* key) {
  j.erase(key);
  return j;
}

qint64 localMs(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch();
}

TEST(MasterJson, ProductRecordStrictness) {
  struct Case {
    const char* what;
    Json record;
    // What the converted row must show, or none when the record must fail.
    std::optional<std::function<void(const db::Producto&)>> check;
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
  EXPECT_THROW(db::TipoidenData::fromJson(with(sampleRecord<db::TipoidenData>(), "largo", 13.0)), db::DbError);
  // A period keeps its dates as the texts received.
  const db::Periodo periodo = db::Periodo::fromJson(with(sampleRecord<db::Periodo>(), "fechaini", "01/05/2024"));
  EXPECT_EQ(periodo.toJson()["fechaini"], "01/05/2024");
  EXPECT_TRUE(periodo.toJson()["updatedAt"].is_number_integer());
}

TEST(MasterJson, OptionalAddressFieldsOfClientes2) {
  Json record = sampleRecord<db::Clientes2Data>();
  for (const char* key : {"proveedor", "referencia", "coordenadas", "telefono", "email"}) record.erase(key);
  record["coordenadasGps"] = nullptr;
  const db::Clientes2Data row = db::Clientes2Data::fromJson(record);
  EXPECT_FALSE(row.email.has_value());
  EXPECT_FALSE(row.coordenadasGps.has_value());
  const Json json = row.toJson();
  EXPECT_EQ(json.size(), 13u);
  EXPECT_TRUE(json["email"].is_null());
  EXPECT_EQ(row.toColumns().size(), 7);
  const db::Clientes2Companion companion = row.toCompanion();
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
  EXPECT_EQ(json, sampleRecord<TypeParam>());  // keys in column order, values as received
  EXPECT_EQ(TypeParam::fromJson(json), row);
  const auto companion = row.toCompanion();
  EXPECT_FALSE(companion.rowid.present());
  EXPECT_EQ(companion.toColumns().size(), row.toColumns().size());
}

}  // namespace
