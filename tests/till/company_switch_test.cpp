// The till's company switch: the company list, the selector, the password,
// the new login, the session moved to the chosen company, its local rows and
// the return to the data-loading page.
#include "till_fixture.h"

#include "backend/api_client.h"
#include "backend/api_service.h"
#include "backend/auth_service.h"
#include "backend/auth_storage.h"
#include "backend/start_data.h"
#include "db/company_parameters.h"
#include "db/pin_digest.h"
#include "db/session_till.h"
#include "till/config_controller.h"
#include "backend/empresa_item.h"
#include "backend/login_state.h"
#include "ui/empresa_sheet.h"

#include "support/full_disk.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace tilltest {
namespace {

using till::ConfigController;
using backend::EmpresaItem;

TEST(EmpresaItemFromMap, FirstPresentKeyOfEachField) {
  const struct {
    Json map;
    EmpresaItem item;
  } cases[] = {
      {Json{{"id", "001"}, {"idt", "0991"}, {"razon", "Demo"}, {"direccion", "Av. 1"}},
       {"001", "0991", "Demo", "Av. 1"}},
      {Json{{"cia_id", 2}, {"cia_idt", "0992"}, {"cia_nomext", "Otra"}, {"cia_dir1", "Calle 2"}},
       {"2", "0992", "Otra", "Calle 2"}},
      {Json{{"id", nullptr}, {"ciaid", "003"}, {"ruc", "0993"}, {"nomext", "Tres"}, {"cia_direccion", "X"}},
       {"003", "0993", "Tres", "X"}},
      {Json{{"nombre", "Cuatro"}, {"razon", ""}}, {"", "", "", ""}},  // an empty text is a value
      {Json::object(), {"", "", "", ""}},
      {Json::array(), {"", "", "", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(EmpresaItem::fromMap(c.map), c.item) << c.map.dump();
  EXPECT_EQ(ui::EmpresaSheet::badgeText(QStringLiteral("otra")), QStringLiteral("O"));
  EXPECT_EQ(ui::EmpresaSheet::badgeText(QString()), QStringLiteral("?"));
}

class CompanySwitchTest : public TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    backend::AuthStorage::setUserData(Json{{"usr_id", "ana"},
                                           {"usr_nombre", "Ana"},
                                           {"ciadefault", "001"},
                                           {"cianomcomp", "Demo"},
                                           {"ciarazonsocial", "Demo S.A."}});
    fake.answer("POST", "/Seguridadweb/getEmpresasAcc",
                Reply::json(Json{{"cias",
                                  {Json{{"id", "001"}, {"idt", "0991"}, {"razon", "Demo S.A."}, {"direccion", "Av. 1"}},
                                   Json{{"id", "002"}, {"idt", "0992"}, {"razon", "Otra S.A."}, {"direccion", "Calle 2"}}}}}));
    fake.answer("POST", "/Seguridadweb/getLogin", Reply::json(loginAnswer));
    fake.on("POST", "/Seguridadweb/getCompania", [](const fakebackend::LoggedRequest& request) {
      if (request.json().value("cia_id", "") == "002") {
        return Reply::json(Json{{"cia_nomext", "Otra Sociedad"}, {"cia_dir2", "Quito"}, {"img", 7}});
      }
      return Reply::json(Json{{"cia_nomext", "Demo S.A."}});
    });
    fake.answer("GET", "/Map/imageViewer", Reply::bytes("LOGO"));
    fake.answer("GET", "/Cxcp25/getDatosInicio", Reply::json(startData));
    navigator->registerPage(till::routes::dataLoading, [] { return new QWidget(); });
  }

  std::unique_ptr<ConfigController> opened() {
    auto controller = std::make_unique<ConfigController>();
    auto api = platform::ProviderContainer::root().read(backend::apiServiceProvider);
    runTask(controller->init(api, std::shared_ptr<db::AppDatabase>(&database(), [](db::AppDatabase*) {})));
    return controller;
  }
  Json session() { return backend::AuthStorage::getUserData().value_or(Json::object()); }
  bool movedToDataLoading() const { return navigator->history.contains(QStringLiteral("replaceAll:/SplashScreen2")); }

  Json loginAnswer{{"success", true}, {"idToken", "t"},         {"pKey", "k"},      {"usr_id", "ana"},
                   {"usr_nombre", "Ana"}, {"usr_apellido", "Paz"}, {"ciadefault", "001"}, {"archivo", 0}};
  Json startData{{"success", true}, {"pvtcodigo", "005"}, {"pvtdescrip", "Caja 5"}, {"vendedor", "V9"},
                 {"nodocmto", 123},  {"impporcentaje", 15}};
};

TEST_F(CompanySwitchTest, TheCurrentCompanyIsOnlyReloaded) {
  auto controller = opened();
  prompter->answers = {0};
  runTask(controller->showEmpresaSelector());
  ASSERT_EQ(controller->empresas().size(), 2u);
  EXPECT_EQ(controller->empresas()[1], (EmpresaItem{"002", "0992", "Otra S.A.", "Calle 2"}));
  EXPECT_TRUE(notices->any(QStringLiteral("Ya estás en Demo S.A.")));
  EXPECT_EQ(controller->empresaActual->direccion, QStringLiteral("Av. 1"));
  EXPECT_TRUE(fake.requestsTo("/Seguridadweb/getLogin").empty());
  EXPECT_TRUE(texts->asked.isEmpty());
  EXPECT_FALSE(controller->isSwitching());

  // The selector's cards: one per company, the session's marked "Actual".
  ASSERT_EQ(prompter->asked.size(), 1u);
  std::unique_ptr<QWidget> sheet(prompter->asked[0].body());
  auto* current = sheet->findChild<QPushButton*>(QStringLiteral("empresaCard0"));
  auto* other = sheet->findChild<QPushButton*>(QStringLiteral("empresaCard1"));
  ASSERT_TRUE(current && other);
  EXPECT_EQ(current->accessibleName(), QStringLiteral("Demo S.A. (Actual)"));
  EXPECT_EQ(other->accessibleName(), QStringLiteral("Otra S.A."));
}

TEST_F(CompanySwitchTest, NoPasswordCancelsTheSwitch) {
  auto controller = opened();
  for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>(QStringLiteral("   "))}) {
    notices->shown.clear();
    prompter->answers = {1};
    texts->answers = {answer};
    runTask(controller->showEmpresaSelector());
    EXPECT_TRUE(notices->any(QStringLiteral("Cambio de empresa cancelado")));
    EXPECT_EQ(texts->asked.back(), QStringLiteral("Confirme su clave"));
  }
  // A dismissed selector does nothing at all.
  prompter->answers = {-1};
  runTask(controller->showEmpresaSelector());
  EXPECT_TRUE(fake.requestsTo("/Seguridadweb/getLogin").empty());
  EXPECT_EQ(session().at("ciadefault"), "001");
  EXPECT_FALSE(movedToDataLoading());
}

TEST_F(CompanySwitchTest, SwitchMovesTheSessionWritesTheRowsAndReloads) {
  addUser("ana", "Ana", "", "001", db::PinDigest::make(QStringLiteral("2468")));
  auto controller = opened();
  // The new company's printer set-up comes from the page's texts.
  controller->destination = QStringLiteral("  ");
  controller->port = QStringLiteral("abc");
  controller->paper = QString();
  prompter->answers = {1};
  texts->answers = {QStringLiteral("  secreto1 ")};
  runTask(controller->showEmpresaSelector());

  const auto logins = fake.requestsTo("/Seguridadweb/getLogin");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].json().at("usr_pssd"),
            backend::AuthService::passwordDigest(QStringLiteral("secreto1")).toStdString());
  EXPECT_EQ(logins[0].json().at("modulo"), "cxcp25");
  const auto starts = fake.requestsTo("/Cxcp25/getDatosInicio");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].param("caja"), "002");
  EXPECT_EQ(starts[0].header("cia_id"), "002");

  const Json moved = session();
  EXPECT_EQ(moved.at("ciadefault"), "002");
  EXPECT_EQ(moved.at("cianomcomp"), "Otra S.A.");
  EXPECT_EQ(moved.at("ciaruc"), "0992");
  EXPECT_EQ(moved.at("usr_id"), "ana");

  // The existing user keeps its PIN and phone; the till's row is the new company's.
  const auto users = database().select(database().usuarios()).get();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_TRUE(db::PinDigest::verify(QStringLiteral("2468"), users[0].pin));
  EXPECT_EQ(users[0].telefono, QStringLiteral("00000"));
  EXPECT_EQ(users[0].empresaId, QStringLiteral("002"));
  EXPECT_EQ(users[0].caja, QStringLiteral("005"));
  const auto tills = database().select(database().cajas()).where(database().cajas().empresaId.eq("002")).get();
  ASSERT_EQ(tills.size(), 1u);
  EXPECT_EQ(tills[0].secuencial, QStringLiteral("000000123"));
  EXPECT_EQ(tills[0].descripcion, QStringLiteral("Caja 5"));

  const db::ParametrosTable& table = database().parametros();
  const auto rows = database().select(table).where(table.empresa.eq("002")).get();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].nombre, QStringLiteral("Otra Sociedad"));
  EXPECT_EQ(rows[0].nombrecomercial, QStringLiteral("Otra S.A."));
  EXPECT_EQ(rows[0].ruc, QStringLiteral("0992"));
  EXPECT_EQ(rows[0].direccion, QStringLiteral("Calle 2"));
  EXPECT_EQ(rows[0].ciudad, QStringLiteral("Quito"));
  EXPECT_EQ(rows[0].destination, ConfigController::defaultDestination());
  EXPECT_EQ(rows[0].port, 9100);
  EXPECT_EQ(rows[0].paper, QStringLiteral("mm80"));
  EXPECT_FALSE(rows[0].templateIsAsset);
  EXPECT_EQ(rows[0].imagenBlob, QByteArray("LOGO"));
  EXPECT_EQ(fake.requestsTo("/Map/imageViewer").at(0).param("id"), "7");

  EXPECT_EQ(controller->empresaActual->id, QStringLiteral("002"));
  EXPECT_EQ(controller->nombreEmpresa, QStringLiteral("Otra Sociedad"));
  EXPECT_TRUE(movedToDataLoading());
  EXPECT_FALSE(controller->isSwitching());
}

TEST_F(CompanySwitchTest, ANewUserGetsThePlaceholdersAndAStoredRowStays) {
  db::ParametrosCompanion stored = db::CompanyParameters::defaultRow(
      QStringLiteral("002"), Json{{"cia_nomext", "Guardada"}}, QString(), QByteArray(), QDateTime::currentDateTime());
  stored.destination = QStringLiteral("tcp://10.0.0.5:9100");
  database().insert(database().parametros(), stored);
  auto controller = opened();
  ASSERT_TRUE(runTask(controller->changeEmpresa(platform::ProviderContainer::root().read(backend::apiServiceProvider),
                                                QStringLiteral("ana"), EmpresaItem{"002", "0992", "Otra", ""},
                                                QStringLiteral("secreto1"), platform::ProviderContainer::root())));
  const auto users = database().select(database().usuarios()).get();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].pin, QString::fromLatin1(db::PinDigest::kPlaceholder));
  EXPECT_EQ(users[0].telefono, QStringLiteral("73591"));
  const db::ParametrosTable& table = database().parametros();
  const auto rows = database().select(table).where(table.empresa.eq("002")).get();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].destination, QStringLiteral("tcp://10.0.0.5:9100"));
  for (const auto& request : fake.requestsTo("/Seguridadweb/getCompania")) EXPECT_NE(request.json().at("cia_id"), "002");
  EXPECT_EQ(controller->destination, QStringLiteral("tcp://10.0.0.5:9100"));
  EXPECT_TRUE(navigator->history.isEmpty());  // the page change is the selector's
}

TEST_F(CompanySwitchTest, RefusalsEndWithTheErrorNoticeAndTheSessionAsItWas) {
  const struct {
    const char* name;
    Json login;
    Json start;
    const char* dialog;
  } cases[] = {
      {"login refused", Json{{"success", false}, {"titulo", "Acceso"}, {"mensaje", "Clave errada"}}, Json(), "Acceso"},
      {"start data refused", Json(), Json{{"success", false}, {"titulo", "Sin permiso"}, {"mensaje", "No autorizado"}},
       "Sin permiso"},
      {"no till", Json(), Json{{"success", true}, {"pvtcodigo", "   "}}, "Acceso denegado"},
  };
  for (const auto& c : cases) {
    backend::AuthStorage::setUserData(Json{{"usr_id", "ana"}, {"ciadefault", "001"}, {"cianomcomp", "Demo"}});
    if (!c.login.is_null()) fake.answer("POST", "/Seguridadweb/getLogin", Reply::json(c.login));
    if (!c.start.is_null()) fake.answer("GET", "/Cxcp25/getDatosInicio", Reply::json(c.start));
    auto controller = opened();
    notices->shown.clear();
    prompter->asked.clear();
    prompter->answers = {1, 0};  // the company, then "OK"
    texts->answers = {QStringLiteral("secreto1")};
    runTask(controller->showEmpresaSelector());
    EXPECT_TRUE(notices->any(QStringLiteral("Clave incorrecta o error al cambiar"))) << c.name;
    EXPECT_TRUE(notices->any(QStringLiteral("Se sigue trabajando en Demo"))) << c.name;
    ASSERT_EQ(prompter->asked.size(), 2u) << c.name;
    EXPECT_EQ(prompter->asked[1].title, QString::fromLatin1(c.dialog)) << c.name;
    EXPECT_EQ(session().at("ciadefault"), "001") << c.name;
    EXPECT_EQ(controller->empresaActual->id, QStringLiteral("001")) << c.name;
    EXPECT_FALSE(movedToDataLoading()) << c.name;
    EXPECT_TRUE(database().select(database().cajas()).get().empty()) << c.name;
    fake.answer("POST", "/Seguridadweb/getLogin", Reply::json(loginAnswer));
    fake.answer("GET", "/Cxcp25/getDatosInicio", Reply::json(startData));
  }
}

TEST_F(CompanySwitchTest, AFailureAfterTheNewLoginLeavesTheTillOnTheOldCompany) {
  backend::AuthStorage::setToken(QStringLiteral("old-token"));
  backend::AuthStorage::setPkey(QStringLiteral("old-key"));
  auto& client = platform::ServiceLocator::instance().find<backend::ApiClient>();
  client.setUserAndCompany(backend::UserLogin{"ana"}, backend::CompanyCode{"001"});
  fake.answer("GET", "/Cxcp25/getDatosInicio",
              Reply::json(Json{{"success", false}, {"titulo", "Sin permiso"}, {"mensaje", "No autorizado"}}));
  auto controller = opened();
  prompter->answers = {1, 0};
  texts->answers = {QStringLiteral("secreto1")};
  runTask(controller->showEmpresaSelector());
  ASSERT_EQ(fake.requestsTo("/Seguridadweb/getLogin").size(), 1u);  // the new login did happen

  // Session and headers are those of before the switch, the page shows that company.
  const Json kept = session();
  EXPECT_EQ(kept.at("ciadefault"), "001");
  EXPECT_EQ(kept.at("cianomcomp"), "Demo");
  EXPECT_EQ(kept.at("ciarazonsocial"), "Demo S.A.");
  EXPECT_EQ(backend::AuthStorage::getToken(), QString("old-token"));
  EXPECT_EQ(backend::AuthStorage::getPkey(), QString("old-key"));
  for (backend::HttpClient* http : {&client.api(), &client.report()}) {
    EXPECT_EQ(http->options().headers.value("cia_id"), QString("001"));
    EXPECT_EQ(http->options().headers.value("usr_id"), QString("ana"));
  }
  EXPECT_EQ(controller->empresaActual->id, QStringLiteral("001"));
  EXPECT_EQ(controller->nombreEmpresa, QStringLiteral("Demo S.A."));
  EXPECT_EQ(backend::StartData::currentSession().empresa, QStringLiteral("001"));  // what the till sells for
  EXPECT_TRUE(notices->any(QStringLiteral("Se sigue trabajando en Demo")));

  // The next call of the till goes out for the old company.
  auto api = platform::ProviderContainer::root().read(backend::apiServiceProvider);
  fake.clearLog();
  runTask(api->getDatosInicio(QStringLiteral("001")));
  EXPECT_EQ(fake.requestsTo("/Cxcp25/getDatosInicio").at(0).header("cia_id"), "001");
}

TEST_F(CompanySwitchTest, RowsThatCannotBeWrittenRefuseTheSwitchUnlessAnEarlierVisitLeftThem) {
  const auto blockUsers = [this] {
    for (const char* when : {"INSERT", "UPDATE"}) {
      database().rawExecute(QStringLiteral("CREATE TRIGGER usuarios_%1 BEFORE %1 ON usuarios "
                                           "BEGIN SELECT RAISE(ABORT, 'usuarios bloqueada'); END")
                                .arg(QLatin1String(when)));
    }
  };
  const auto tillAmountOfTheWrongKind = [this] {
    startData["impporcentaje"] = "15%";
    fake.answer("GET", "/Cxcp25/getDatosInicio", Reply::json(startData));
  };
  const struct {
    const char* name;
    std::function<void()> prepare;
    bool earlierVisit;  // user and till rows of "002" and its till "005" are there
    const char* notice;
    bool moves;
  } cases[] = {
      {"till row", tillAmountOfTheWrongKind, false, "No se pudo registrar la caja local", false},
      {"user row", blockUsers, false, "No se pudo actualizar datos de usuario local", false},
      {"till row over an earlier visit", tillAmountOfTheWrongKind, true, "No se pudo registrar la caja local", true},
  };
  auto& client = platform::ServiceLocator::instance().find<backend::ApiClient>();
  for (const auto& c : cases) {
    database().rawExecute(QStringLiteral("DROP TRIGGER IF EXISTS usuarios_INSERT"));
    database().rawExecute(QStringLiteral("DROP TRIGGER IF EXISTS usuarios_UPDATE"));
    database().rawExecute(QStringLiteral("DELETE FROM usuarios"));
    database().rawExecute(QStringLiteral("DELETE FROM cajas"));
    addUser("ana", "Ana", "", "001", QString::fromLatin1(db::PinDigest::kPlaceholder));
    addTill("001", "001");
    if (c.earlierVisit) {
      database().rawExecute(QStringLiteral("UPDATE usuarios SET empresa_id = '002', caja = '005'"));
      addTill("002", "005");
    }
    backend::AuthStorage::setToken(QStringLiteral("old-token"));
    backend::AuthStorage::setUserData(Json{{"usr_id", "ana"}, {"ciadefault", "001"}, {"cianomcomp", "Demo"}});
    client.setUserAndCompany(backend::UserLogin{"ana"}, backend::CompanyCode{"001"});
    startData = Json{{"success", true}, {"pvtcodigo", "005"}, {"pvtdescrip", "Caja 5"}, {"impporcentaje", 15}};
    fake.answer("GET", "/Cxcp25/getDatosInicio", Reply::json(startData));
    c.prepare();
    notices->shown.clear();
    navigator->history.clear();
    auto controller = opened();
    prompter->answers = {1};
    texts->answers = {QStringLiteral("secreto1")};
    runTask(controller->showEmpresaSelector());

    EXPECT_TRUE(notices->any(QString::fromUtf8(c.notice))) << c.name;
    EXPECT_EQ(movedToDataLoading(), c.moves) << c.name;
    if (c.moves) {
      EXPECT_EQ(session().at("ciadefault"), "002") << c.name;
      continue;
    }
    // Refused: the till keeps selling for the old company, with its own till.
    EXPECT_TRUE(notices->any(QStringLiteral("Se sigue trabajando en Demo"))) << c.name;
    EXPECT_EQ(session().at("ciadefault"), "001") << c.name;
    EXPECT_EQ(backend::AuthStorage::getToken(), QString("old-token")) << c.name;
    EXPECT_EQ(client.api().options().headers.value("cia_id"), QString("001")) << c.name;
    EXPECT_EQ(controller->empresaActual->id, QStringLiteral("001")) << c.name;
    EXPECT_TRUE(db::SessionTill::find(database(), QStringLiteral("001"), QStringLiteral("ana")).has_value()) << c.name;
    EXPECT_TRUE(database().select(database().cajas()).where(database().cajas().empresaId.eq("002")).get().empty())
        << c.name;
  }
}

TEST_F(CompanySwitchTest, ALogoutWhileTheStartDataAreOnTheirWayIsNeverUndone) {
  navigator->registerPage(till::routes::welcome, [] { return new QWidget(); });
  auto& client = platform::ServiceLocator::instance().find<backend::ApiClient>();
  const struct {
    const char* name;
    Json answer;
  } cases[] = {
      {"start data that let in", startData},
      {"start data that refuse", Json{{"success", false}, {"titulo", "Sin permiso"}, {"mensaje", "No autorizado"}}},
  };
  for (const auto& c : cases) {
    backend::AuthStorage::setToken(QStringLiteral("old-token"));
    backend::AuthStorage::setPkey(QStringLiteral("old-key"));
    backend::AuthStorage::setUserData(Json{{"usr_id", "ana"}, {"ciadefault", "001"}, {"cianomcomp", "Demo"}});
    client.setUserAndCompany(backend::UserLogin{"ana"}, backend::CompanyCode{"001"});
    platform::ProviderContainer::root().setState(backend::isLoggedInProvider, true);
    backendtest::HeldAnswer late(Reply::json(c.answer));
    fake.on("GET", "/Cxcp25/getDatosInicio", late.handler());
    fake.clearLog();
    notices->shown.clear();
    navigator->history.clear();
    auto controller = opened();
    prompter->answers = {1, 1};  // the company, then "Cerrar sesión"
    texts->answers = {QStringLiteral("secreto1")};

    auto switching = controller->showEmpresaSelector();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fake.requestsTo("/Cxcp25/getDatosInicio").empty(); })) << c.name;
    runTask(controller->logout());
    late.release();
    runTask(std::move(switching));

    // Nothing of the cashier who left comes back, neither stored nor in the headers.
    EXPECT_FALSE(backend::AuthStorage::getToken().has_value()) << c.name;
    EXPECT_FALSE(backend::AuthStorage::getPkey().has_value()) << c.name;
    EXPECT_FALSE(backend::AuthStorage::getUserData().has_value()) << c.name;
    for (backend::HttpClient* http : {&client.api(), &client.report()}) {
      for (const char* header : {"Authorization", "usr_id", "cia_id"}) {
        EXPECT_FALSE(http->options().headers.contains(QString::fromLatin1(header))) << c.name << " " << header;
      }
    }
    EXPECT_FALSE(platform::ProviderContainer::root().read(backend::isLoggedInProvider)) << c.name;
    EXPECT_TRUE(database().select(database().cajas()).get().empty()) << c.name;
    EXPECT_EQ(navigator->history, QStringList{QStringLiteral("replaceAll:splash")}) << c.name;
    EXPECT_FALSE(notices->any(QStringLiteral("Clave incorrecta o error al cambiar"))) << c.name;
    EXPECT_FALSE(controller->isSwitching()) << c.name;
  }
}

TEST_F(CompanySwitchTest, ALogoutWhileTheNewCompanysDataAreOnTheirWayFetchesNoLogoAndWritesNoRow) {
  navigator->registerPage(till::routes::welcome, [] { return new QWidget(); });
  const auto companyRequests = [this] {
    int count = 0;
    for (const auto& request : fake.requestsTo("/Seguridadweb/getCompania")) count += request.json().value("cia_id", "") == "002";
    return count;
  };
  // The data of the chosen company, which has no parameters row yet, come after the logout.
  backendtest::HeldAnswer late(Reply::json(Json{{"cia_nomext", "Otra Sociedad"}, {"img", 7}}));
  fake.on("POST", "/Seguridadweb/getCompania",
          [held = late.handler()](const fakebackend::LoggedRequest& request) {
            if (request.json().value("cia_id", "") == "002") return held(request);
            return Reply::json(Json{{"cia_nomext", "Demo S.A."}});
          });
  auto controller = opened();
  prompter->answers = {1, 1};  // the company, then "Cerrar sesión"
  texts->answers = {QStringLiteral("secreto1")};

  auto switching = controller->showEmpresaSelector();
  ASSERT_TRUE(testsupport::waitUntil([&] { return companyRequests() == 1; }));
  runTask(controller->logout());
  late.release();
  runTask(std::move(switching));

  EXPECT_TRUE(fake.requestsTo("/Map/imageViewer").empty());
  const db::ParametrosTable& table = database().parametros();
  EXPECT_TRUE(database().select(table).where(table.empresa.eq("002")).get().empty());
  EXPECT_FALSE(backend::AuthStorage::getUserData().has_value());
  EXPECT_FALSE(notices->any(QStringLiteral("No se pudieron crear parámetros locales")));
  EXPECT_EQ(navigator->history, QStringList{QStringLiteral("replaceAll:splash")});
}

TEST_F(CompanySwitchTest, ALogoutConfirmedAfterTheSwitchReplacedThePageStillLogsOut) {
  navigator->registerPage(till::routes::welcome, [] { return new QWidget(); });
  auto& client = platform::ServiceLocator::instance().find<backend::ApiClient>();
  backend::AuthStorage::setToken(QStringLiteral("old-token"));
  backend::AuthStorage::setPkey(QStringLiteral("old-key"));
  client.setUserAndCompany(backend::UserLogin{"ana"}, backend::CompanyCode{"001"});
  platform::ProviderContainer::root().setState(backend::isLoggedInProvider, true);
  backendtest::HeldAnswer late(Reply::json(startData));
  fake.on("GET", "/Cxcp25/getDatosInicio", late.handler());
  auto controller = opened();
  // The company, then the logout's confirmation, which the cashier leaves open.
  prompter->answers = {1, testsupport::RecordingPrompter::kHold};
  texts->answers = {QStringLiteral("secreto1")};

  auto switching = controller->showEmpresaSelector();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !fake.requestsTo("/Cxcp25/getDatosInicio").empty(); }));
  auto loggingOut = controller->logout();
  ASSERT_TRUE(prompter->holding());
  late.release();
  runTask(std::move(switching));
  // The switch went through and replaced the settings page (and its controller).
  ASSERT_TRUE(movedToDataLoading());
  ASSERT_EQ(backend::AuthStorage::getToken(), QStringLiteral("t"));
  controller.reset();

  navigator->history.clear();
  ASSERT_TRUE(prompter->answerHeld(1));  // "Cerrar sesión"
  runTask(std::move(loggingOut));

  // Neither the old session nor the new one is left, stored or in the headers.
  EXPECT_FALSE(backend::AuthStorage::getToken().has_value());
  EXPECT_FALSE(backend::AuthStorage::getPkey().has_value());
  EXPECT_FALSE(backend::AuthStorage::getUserData().has_value());
  for (backend::HttpClient* http : {&client.api(), &client.report()}) {
    for (const char* header : {"Authorization", "usr_id", "cia_id"}) {
      EXPECT_FALSE(http->options().headers.contains(QString::fromLatin1(header))) << header;
    }
  }
  EXPECT_FALSE(platform::ProviderContainer::root().read(backend::isLoggedInProvider));
  EXPECT_EQ(navigator->history, QStringList{QStringLiteral("replaceAll:splash")});
  EXPECT_FALSE(notices->any(QStringLiteral("No se pudo cerrar sesión")));
}

TEST_F(CompanySwitchTest, ASessionTheDiskCannotTakeRefusesTheSwitchAndSaysSo) {
  VX_NEEDS_FULL_DISK();
  auto& client = platform::ServiceLocator::instance().find<backend::ApiClient>();
  const struct {
    const char* name;
    bool fullDuringCompanyStep;  // else full from the start: the new login's own session
  } cases[] = {
      {"the new login's session", false},
      {"the chosen company's session", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend::AuthStorage::setToken(QStringLiteral("old-token"));
    backend::AuthStorage::setPkey(QStringLiteral("old-key"));
    backend::AuthStorage::setUserData(Json{{"usr_id", "ana"}, {"ciadefault", "001"}, {"cianomcomp", "Demo"}});
    client.setUserAndCompany(backend::UserLogin{"ana"}, backend::CompanyCode{"001"});
    backendtest::HeldAnswer company(Reply::json(Json{{"cia_nomext", "Demo S.A."}}));
    fake.on("POST", "/Seguridadweb/getCompania", company.handler());
    fake.clearLog();
    notices->shown.clear();
    navigator->history.clear();
    home.clearLog();
    auto controller = opened();
    prompter->answers = {1};
    texts->answers = {QStringLiteral("secreto1")};

    std::optional<testsupport::FullDisk> full;
    if (!c.fullDuringCompanyStep) full.emplace(1);
    auto switching = controller->showEmpresaSelector();
    if (c.fullDuringCompanyStep) {
      // The login has stored its session; the disk fills before the switch
      // moves it to the chosen company.
      ASSERT_TRUE(testsupport::waitUntil([&] { return !fake.requestsTo("/Seguridadweb/getCompania").empty(); }));
      full.emplace(1);
    }
    company.release();
    runTask(std::move(switching));
    full.reset();

    // Said once, as the disk's matter, with the company the till stays in.
    const QString said = backend::SessionNotKept::message() + QStringLiteral("\nSe sigue trabajando en Demo");
    ASSERT_EQ(notices->shown.size(), 1u);
    EXPECT_EQ(notices->shown[0].title, QStringLiteral("Error"));
    EXPECT_EQ(notices->shown[0].message, said);
    EXPECT_TRUE(home.logged(QStringLiteral("no se pudo guardar en este equipo")));
    // The till goes on with the session it had, in memory as in its headers.
    EXPECT_FALSE(movedToDataLoading());
    EXPECT_EQ(backend::AuthStorage::getToken(), QStringLiteral("old-token"));
    EXPECT_EQ(session().value("ciadefault", ""), "001");
    EXPECT_EQ(client.api().options().headers.value("cia_id"), QString("001"));
    EXPECT_EQ(controller->empresaActual->id, QStringLiteral("001"));
    EXPECT_TRUE(fake.requestsTo("/Cxcp25/getDatosInicio").empty());
  }
}

TEST_F(CompanySwitchTest, ListFailureKeepsTheListAndASecondStartIsIgnored) {
  auto controller = opened();
  runTask(controller->loadEmpresasFromService());
  ASSERT_EQ(controller->empresas().size(), 2u);
  fake.answer("POST", "/Seguridadweb/getEmpresasAcc", Reply::json(Json{{"error", "x"}}, 403));
  prompter->answers = {-1};
  runTask(controller->showEmpresaSelector());
  EXPECT_TRUE(notices->any(QStringLiteral("No se pudo cargar lista de empresas")));
  EXPECT_EQ(controller->empresas().size(), 2u);
  EXPECT_EQ(prompter->asked.size(), 1u);  // the selector opens all the same

  // While one switch runs, "Cambiar" starts no other.
  fake.clearLog();
  prompter->answers = {-1, -1};
  auto first = controller->showEmpresaSelector();
  EXPECT_TRUE(controller->isSwitching());
  runTask(controller->showEmpresaSelector());
  runTask(std::move(first));
  EXPECT_EQ(fake.requestsTo("/Seguridadweb/getEmpresasAcc").size(), 1u);
  EXPECT_FALSE(controller->isSwitching());
}

}  // namespace
}  // namespace tilltest
