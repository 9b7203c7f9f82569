// How a till's start data become the cashier's `usuarios` row and the till's `cajas` row.
#include "till_fixture.h"

#include "db/pin_digest.h"
#include "backend/start_data.h"

#include <gtest/gtest.h>

namespace tilltest {
namespace {

using backend::StartData;

// These tests check how the server's start data are read and then stored. The first group calls
// the pure conversions of StartData with single JSON values and covers absent, null, badly typed
// and out-of-range input. The second group writes through writeTill and writeUser to the fixture's
// real database and reads the rows back. Each of those tests writes twice for the same key, since
// a repeated login must update the one row and must not lose what the cashier set in between.
TEST(StartDataValues, SecuencialIsNineCharactersFromTheRight) {
  // The number may arrive as an integer, a real or text. Short values are padded with zeros on the
  // left, so 123 gains six of them; long ones keep their last nine characters, so "12345678901"
  // loses its leading "12".
  const struct {
    Json nodocmto;
    const char* expected;
  } cases[] = {
      {123, "000000123"},
      {1234.0, "000001234"},  // a whole number sent as a real
      {"45", "000000045"},
      {nullptr, "000000000"},
      {"12345678901", "345678901"},
      {"ABCDEFGHI", "ABCDEFGHI"},
  };
  for (const auto& c : cases) {
    Json answer = Json::object();
    // The null case stands for an answer without the key, not for one that carries an explicit
    // null. It must give nine zeros.
    if (!c.nodocmto.is_null()) answer["nodocmto"] = c.nodocmto;
    EXPECT_EQ(backend::StartData::secuencialOf(answer), QString::fromLatin1(c.expected)) << c.nodocmto.dump();
  }
}

// An absent or null amount counts as zero, but a value of the wrong type throws. The text "12" is
// not converted and `true` does not become 1, so a malformed answer cannot be stored as a
// plausible amount.
TEST(StartDataValues, AmountsTakeNumbersOnly) {
  EXPECT_DOUBLE_EQ(backend::StartData::amountOf(Json{{"v", 12}}, "v"), 12.0);
  EXPECT_DOUBLE_EQ(backend::StartData::amountOf(Json{{"v", 12.5}}, "v"), 12.5);
  EXPECT_DOUBLE_EQ(backend::StartData::amountOf(Json::object(), "v"), 0.0);
  EXPECT_DOUBLE_EQ(backend::StartData::amountOf(Json{{"v", nullptr}}, "v"), 0.0);
  EXPECT_THROW(backend::StartData::amountOf(Json{{"v", "12"}}, "v"), std::invalid_argument);
  EXPECT_THROW(backend::StartData::amountOf(Json{{"v", true}}, "v"), std::invalid_argument);
}

// Only an explicit false counts as a refusal. A till code made of blanks is treated like a missing
// one, so an answer can succeed and still name no till.
TEST(StartDataValues, RefusalAndTill) {
  EXPECT_FALSE(backend::StartData::refused(Json::object()));  // a missing "success" is a success
  EXPECT_FALSE(backend::StartData::refused(Json{{"success", true}}));
  EXPECT_TRUE(backend::StartData::refused(Json{{"success", false}}));
  EXPECT_TRUE(backend::StartData::hasTill(Json{{"pvtcodigo", "002"}}));
  EXPECT_FALSE(backend::StartData::hasTill(Json{{"pvtcodigo", "   "}}));
  EXPECT_FALSE(backend::StartData::hasTill(Json{{"pvtcodigo", nullptr}}));
  EXPECT_FALSE(backend::StartData::hasTill(Json::object()));
}

// An empty answer still gives a usable session: company "000", empty names and picture number 0.
TEST(StartDataValues, SessionDefaults) {
  const backend::StartData::Session empty = backend::StartData::sessionFrom(Json::object());
  EXPECT_EQ(empty.empresa, QStringLiteral("000"));
  EXPECT_EQ(empty.nombres, QString());
  EXPECT_EQ(empty.archivo, 0);
  const backend::StartData::Session full =
      backend::StartData::sessionFrom(Json{{"ciadefault", "007"}, {"usr_nombre", "Ana"}, {"usr_apellido", "Paz"}, {"archivo", "15"}});
  EXPECT_EQ(full.empresa, QStringLiteral("007"));
  EXPECT_EQ(full.apellidos, QStringLiteral("Paz"));
  EXPECT_EQ(full.archivo, 15);
}

TEST(StartDataValues, APictureNumberBeyondTheIntegersNamesNoPicture) {
  // Fractions are cut towards zero, so 7.9 gives 7, and the largest qint64 passes unchanged.
  // Values outside that range give 0: 1e300 and -1e19 cannot be converted to qint64 with a defined
  // result, and 18446744073709551615 would wrap to -1 in a plain cast. The twenty-digit number
  // exceeds even the unsigned 64-bit range, so the parser holds it as a real.
  const std::pair<Json, qint64> cases[] = {
      {Json(7.9), 7},          {Json(-3), -3},  {Json(9223372036854775807LL), 9223372036854775807LL},
      {Json(1e300), 0},        {Json(-1e19), 0}, {Json(18446744073709551615ULL), 0},
      {Json::parse("98765432109876543210"), 0},
  };
  for (const auto& [archivo, expected] : cases) {
    SCOPED_TRACE(archivo.dump());
    EXPECT_EQ(backend::StartData::sessionFrom(Json{{"archivo", archivo}}).archivo, expected);
  }
}

// Adds nothing to TillTest except a suite name of its own for the tests that need the database.
class StartDataRowsTest : public TillTest {};

TEST_F(StartDataRowsTest, TillRowTakesEveryColumnAndMissingTextsAreEmpty) {
  // The answer carries no message text and no state, so the empty `mensaje` and the "A" in
  // `estado` checked below are supplied by writeTill.
  const Json answer{{"pvtcodigo", "002"},   {"pvtdescrip", "Caja 2"}, {"serie", "001-002"}, {"tipotrx", "FA"},
                    {"nodocmto", 77},       {"bodega", "03"},         {"impporcentaje", 15},  {"recporcentaje", 2.5},
                    {"maxVlrCF", 50.0},     {"tipoprecio", "02"},     {"moneda", "USD"}};
  const QDateTime now = QDateTime::currentDateTime();
  backend::StartData::writeTill(database(), QStringLiteral("001"), answer, now);
  const auto rows = database().select(database().cajas()).get();
  // A fatal check, because rows[0] is read next and would be out of bounds on an empty result.
  ASSERT_EQ(rows.size(), 1u);
  const db::Caja& row = rows[0];
  EXPECT_EQ(row.empresaId, QStringLiteral("001"));
  EXPECT_EQ(row.caja, QStringLiteral("002"));
  EXPECT_EQ(row.descripcion, QStringLiteral("Caja 2"));
  EXPECT_EQ(row.mensaje, QString());
  EXPECT_EQ(row.secuencial, QStringLiteral("000000077"));
  EXPECT_EQ(row.bodega, QStringLiteral("03"));
  EXPECT_DOUBLE_EQ(row.porcentajeIva, 15.0);
  EXPECT_DOUBLE_EQ(row.porcentajeRecargo, 2.5);
  EXPECT_DOUBLE_EQ(row.valormaxcf, 50.0);
  EXPECT_EQ(row.tipoPrecio, QStringLiteral("02"));
  EXPECT_EQ(row.estado, QStringLiteral("A"));

  // A second answer for the same till replaces the row.
  Json again = answer;
  // Only the description changes. Company "001" and till "002" stay the same, so the second write
  // has to land on the existing row and leave the count at one.
  again["pvtdescrip"] = "Caja dos";
  backend::StartData::writeTill(database(), QStringLiteral("001"), again, now);
  const auto after = database().select(database().cajas()).get();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].descripcion, QStringLiteral("Caja dos"));
}

TEST_F(StartDataRowsTest, SecondLoginKeepsPinAndPhoneAndRewritesTheRest) {
  const QDateTime now = QDateTime::currentDateTime();
  // The fields are given by position: company, first names, surnames, picture number.
  backend::StartData::Session first{QStringLiteral("001"), QStringLiteral("Ana"), QStringLiteral("Paz"), 4};
  backend::StartData::writeUser(database(), QStringLiteral("ana"), first,
                       Json{{"pvtcodigo", "001"}, {"vendedor", "V1"}, {"supervisor", "S1"}}, now);
  auto rows = database().select(database().usuarios()).get();
  ASSERT_EQ(rows.size(), 1u);
  // A first login has no PIN or phone to store, so both columns receive placeholders. These are
  // the two columns that the second login must leave alone.
  EXPECT_EQ(rows[0].pin, QString::fromLatin1(db::PinDigest::kPlaceholder));
  EXPECT_EQ(rows[0].telefono, QString::fromLatin1(backend::StartData::kPhonePlaceholder));
  EXPECT_EQ(QString::fromLatin1(backend::StartData::kPhonePlaceholder).size(), 5);

  // The cashier chose a PIN and a phone was set meanwhile.
  db::UsuariosCompanion chosen;
  chosen.pin = db::PinDigest::make(QStringLiteral("1234"));
  chosen.telefono = QStringLiteral("0991234567");
  // This update has to come between the two logins. Without it the row would still hold the
  // placeholders, and a second login that overwrote them could not be told from one that kept
  // them.
  database().update(database().usuarios(), database().usuarios().login.eq(QStringLiteral("ana")), chosen);

  // Company, first name and picture number all differ from the first session, as do the till,
  // seller and supervisor below, so a column that was not rewritten shows up as its old value.
  backend::StartData::Session second{QStringLiteral("009"), QStringLiteral("Ana María"), QStringLiteral("Paz"), 8};
  backend::StartData::writeUser(database(), QStringLiteral("ana"), second,
                       Json{{"pvtcodigo", "005"}, {"vendedor", "V2"}, {"supervisor", "S2"}}, now);
  rows = database().select(database().usuarios()).get();
  ASSERT_EQ(rows.size(), 1u);
  const db::Usuario& row = rows[0];
  // The row holds a digest, so the PIN is checked through verify and not by comparing text.
  EXPECT_TRUE(db::PinDigest::verify(QStringLiteral("1234"), row.pin));
  EXPECT_EQ(row.telefono, QStringLiteral("0991234567"));
  EXPECT_EQ(row.nombres, QStringLiteral("Ana María"));
  EXPECT_EQ(row.caja, QStringLiteral("005"));
  EXPECT_EQ(row.vendedor, QStringLiteral("V2"));
  EXPECT_EQ(row.supervisor, QStringLiteral("S2"));
  EXPECT_EQ(row.empresaId, QStringLiteral("009"));
  EXPECT_EQ(row.archivoImagen, 8);
}

}  // namespace
}  // namespace tilltest
