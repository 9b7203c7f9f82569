// The online login against the real database: the company's parameters row.
#include "backend_fixture.h"

#if __has_include("db/company_parameters.h")
#include "backend/api_client.h"
#include "backend/auth_service.h"
#include "backend/module_codes.h"

#include "db/db_instance.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

namespace backendtest {
namespace {

// AuthService gets no parameters store here, so login writes through its own default one into the
// database. The fake server supplies the login, company, online parameter and logo answers.
class LoginParametersTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // The database instance is dropped before and after each test, so that no row of one test is
    // found by the next and taken for a returning company.
    db::resetDbInstanceForTests();
    fake.answer("POST", "/Seguridadweb/getLogin",
                Reply::json(Json{{"success", true}, {"idToken", "t"}, {"pKey", "k"}, {"ciadefault", "001"}}));
    fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(company));
    fake.answer("GET", "/Cxcp01/getRegistro", Reply::json(Json{{"par_online", "S"}}));
    fake.answer("GET", "/Map/imageViewer", Reply::bytes("LOGO-BYTES"));
  }
  void TearDown() override {
    BackendTest::TearDown();
    db::resetDbInstanceForTests();
  }

  bool login() {
    backend::ApiClient client;
    backend::AuthService service(client);
    return runTask(service.login(QStringLiteral("carla"), QStringLiteral("1234"),
                                 QString::fromLatin1(backend::modules::kTill), platform::ProviderContainer::root()));
  }
  // Opened on first use. The shared pointer is kept in the fixture, so the returned reference
  // stays valid for the whole test.
  db::AppDatabase& database() {
    if (!_db) _db = runTask(platform::ProviderContainer::root().readAsync(db::appDatabaseProvider));
    return *_db;
  }
  // Reads the whole table, so a row too many shows up as well.
  std::vector<db::Parametro> rows() { return database().select(database().parametros()).get(); }

  Json company{{"cia_nomext", "Comercial Demo S.A."}, {"cia_idt", "099"}, {"cia_dir1", "Av. 1"}};

 private:
  std::shared_ptr<db::AppDatabase> _db;
};

// Part of the row comes from the answers: the company code from ciadefault, the names from
// company, and desctosybonif from par_online. The rest are defaults, such as the printer's
// address, port and paper.
TEST_F(LoginParametersTest, FirstLoginWritesTheDefaultRow) {
  ASSERT_TRUE(login());
  const auto all = rows();
  ASSERT_EQ(all.size(), 1u);
  const db::Parametro& row = all[0];
  EXPECT_EQ(row.empresa, QStringLiteral("001"));
  EXPECT_EQ(row.nombre, QStringLiteral("Comercial Demo S.A."));
  EXPECT_EQ(row.ruc, QStringLiteral("099"));
  EXPECT_EQ(row.nombrecomercial, QString());
  EXPECT_EQ(row.desctosybonif, QStringLiteral("S"));
  EXPECT_EQ(row.intervaloSync, 25);
  EXPECT_EQ(row.destination, QStringLiteral("tcp://") + platform::Settings::defaultPrinterHost() + QStringLiteral(":9100"));
  EXPECT_EQ(row.port, 9100);
  EXPECT_EQ(row.paper, QStringLiteral("mm80"));
  EXPECT_EQ(row.templatePath, QStringLiteral("assets/print_templates/invoice.txt"));
  EXPECT_TRUE(row.templateIsAsset);
  EXPECT_FALSE(row.saveRendered);
  EXPECT_TRUE(row.imagenBlob.isEmpty());
  // isEmpty is also true for a null array, so this second check is what tells a blob of zero bytes
  // from no blob.
  EXPECT_FALSE(row.imagenBlob.isNull());
  // A fixed time in the past, not the moment of the login.
  EXPECT_EQ(row.updatedSync, QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime));
}

TEST_F(LoginParametersTest, LogoAndASecondLoginKeepThePrinterSettings) {
  // The logo is fetched because img is there; the fixture's company has none.
  company["img"] = 12;
  fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(company));
  ASSERT_TRUE(login());
  EXPECT_EQ(rows().at(0).imagenBlob, QByteArray("LOGO-BYTES"));

  // Stands for a change made by the user. Only two fields are set, and the logo has to survive
  // this update as well as the second login.
  db::ParametrosCompanion printer;
  printer.destination = QStringLiteral("tcp://10.0.0.9:9100");
  printer.paper = QStringLiteral("mm58");
  database().update(database().parametros(), database().parametros().empresa.eq(QStringLiteral("001")), printer);

  company["cia_nomext"] = "Nuevo Nombre";
  // Without img the second login brings no picture, and the stored one must not be emptied.
  company.erase("img");
  fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(company));
  ASSERT_TRUE(login());
  const db::Parametro row = rows().at(0);
  EXPECT_EQ(row.nombre, QStringLiteral("Nuevo Nombre"));
  EXPECT_EQ(row.destination, QStringLiteral("tcp://10.0.0.9:9100"));
  EXPECT_EQ(row.paper, QStringLiteral("mm58"));
  EXPECT_EQ(row.imagenBlob, QByteArray("LOGO-BYTES"));
}

// The login still succeeds when the company request fails. Comparing whole rows shows that not a
// single column changed.
TEST_F(LoginParametersTest, CompanyDataFailingLeavesTheTableAsItWas) {
  ASSERT_TRUE(login());
  const db::Parametro before = rows().at(0);
  fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(Json{{"message", "caido"}}, 500));
  ASSERT_TRUE(login());
  EXPECT_EQ(rows().at(0), before);
}

}  // namespace
}  // namespace backendtest
#endif
