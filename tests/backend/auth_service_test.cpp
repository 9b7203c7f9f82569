/*
 * Runs the online login against a fake back end, with the company parameters kept in memory, and
 * checks what is stored, sent and shown at each step. An accepted answer first replaces the stored
 * session; the company step follows, using that session to fetch the company data, the online
 * parameter and the logo. Failures before or while the session is stored must leave the earlier
 * session as it was, while failures in the company step only warn. Further tests refuse the write,
 * fill the disk or end the session halfway through the login, because the order of these steps
 * decides what is left behind. Stored values are read back through AuthStorage, and messages
 * through recording fakes.
 */
#include "backend_fixture.h"

#include "backend/api_client.h"
#include "backend/auth_service.h"
#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "backend/session_events.h"
#include "backend/module_codes.h"
#include "backend/session_end.h"

#include "platform/key_value_store.h"
#include "platform/secret_store.h"
#include "platform/service_locator.h"
#include "support/full_disk.h"
#include "support/recording_fakes.h"

#include <gtest/gtest.h>

#include <map>

namespace backendtest {
namespace {

using backend::AuthService;
using backend::AuthStorage;

// The parameters rows in memory, with the printer set-up that the settings screen may change.
class MemoryParametersStore : public backend::CompanyParametersStore {
 public:
  // No method of the store writes destination once the row exists, so a test can change it and see
  // whether a login put it back. writes counts refreshes, not the first insert.
  struct Row {
    Json company;
    QString desctosybonif;
    QByteArray logo;
    QString destination = QStringLiteral("tcp://192.168.1.100:9100");
    int writes = 0;
  };
  bool exists(const QString& empresa) override { return rows.count(empresa) > 0; }
  // Builds the row from three values and leaves destination and writes at their initial ones. An
  // existing row would be replaced, which the insert counter makes visible.
  void insertDefault(const QString& empresa, const Json& company, const QString& online, const QByteArray& logo) override {
    rows[empresa] = Row{company, online, logo};
    ++inserts;
  }
  // at() throws when the company has no row, so refreshing before inserting cannot pass unnoticed.
  // Logo and destination are not touched.
  void refreshIdentity(const QString& empresa, const Json& company, const QString& online) override {
    Row& row = rows.at(empresa);
    row.company = company;
    row.desctosybonif = online;
    ++row.writes;
  }
  void storeLogo(const QString& empresa, const QByteArray& logo) override { rows.at(empresa).logo = logo; }
  std::map<QString, Row> rows;
  int inserts = 0;
};

// Has no img entry, so a login fetches no logo unless a test adds one.
const Json kCompany{{"cia_nomext", "Comercial Demo S.A."}, {"cia_nomcomp", "Tienda Demo"}, {"cia_idt", "099"}};

// A complete answer that login accepts. Tests change or erase one field of it to see what that
// field alone decides.
Json acceptedAnswer(const char* token = "tok-new") {
  return Json{{"success", true},     {"idToken", token},   {"pKey", "pk-new"}, {"usr_id", "carla"},
              {"usr_nombre", "Carla"}, {"ciadefault", "001"}, {"archivo", 4}};
}

// SetUp scripts a login that succeeds at every step, so a test replaces just the answer it is
// about. Notices are recorded, not shown, and each test starts with a new store.
class AuthServiceTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    notices = std::make_shared<testsupport::RecordingNotices>();
    platform::ServiceLocator::instance().put<platform::Notices>(notices);
    fake.answer("POST", "/Seguridadweb/getLogin", Reply::json(acceptedAnswer()));
    fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(kCompany));
    fake.answer("GET", "/Cxcp01/getRegistro", Reply::json(Json{{"par_online", "S"}}));
    fake.answer("GET", "/Map/imageViewer", Reply::bytes("LOGO"));
  }

  // Client and service are new on each call, so whatever a second login still knows comes from
  // AuthStorage or the store and not from the service object.
  bool login(const QString& password = QStringLiteral("1234")) {
    backend::ApiClient client;
    AuthService service(client, store);
    const bool in = runTask(service.login(QStringLiteral("carla"), password,
                                          QString::fromLatin1(backend::modules::kTill),
                                          platform::ProviderContainer::root()));
    // Copied out because the service is gone once this function returns.
    sessionNotKept = service.sessionNotKept();
    return in;
  }

  // Each value differs from its counterpart in acceptedAnswer, so a mix of the old and the new
  // session would show in expectPreviousSession.
  void storePreviousSession() {
    AuthStorage::setToken(QStringLiteral("tok-old"));
    AuthStorage::setPkey(QStringLiteral("pk-old"));
    AuthStorage::setUserData(Json{{"usr_id", "ana"}, {"ciadefault", "009"}});
  }
  void expectPreviousSession() {
    EXPECT_EQ(AuthStorage::getToken(), QStringLiteral("tok-old"));
    EXPECT_EQ(AuthStorage::getPkey(), QStringLiteral("pk-old"));
    EXPECT_EQ(AuthStorage::getUserData(), (Json{{"usr_id", "ana"}, {"ciadefault", "009"}}));
  }

  std::shared_ptr<MemoryParametersStore> store = std::make_shared<MemoryParametersStore>();
  std::shared_ptr<testsupport::RecordingNotices> notices;
  bool sessionNotKept = false;  // of the last login()
};

TEST_F(AuthServiceTest, LoginIntoANewCompanyStoresTheSessionAndTheDefaultRow) {
  ASSERT_TRUE(login());

  const auto loginRequest = fake.requestsTo("/Seguridadweb/getLogin").at(0);
  // The body is compared as text, which fixes the key order too. The password leaves as its
  // digest, the same value that the PasswordDigest test expects for 1234.
  EXPECT_EQ(loginRequest.body,
            R"({"usr_id":"carla","usr_pssd":"81dc9bdb52d04dc20036dbd8313ed055","app":"app","modulo":"cxcp25"})");
  EXPECT_EQ(AuthStorage::getToken(), QStringLiteral("tok-new"));
  EXPECT_EQ(AuthStorage::getPkey(), QStringLiteral("pk-new"));
  const Json stored = AuthStorage::getUserData().value();
  // Token and key have entries of their own in AuthStorage and must not be repeated in the user
  // data.
  EXPECT_FALSE(stored.contains("idToken") || stored.contains("pKey"));
  EXPECT_EQ(stored.value("ciadefault", ""), "001");

  // The company request already carries the new session.
  const auto companyRequest = fake.requestsTo("/Seguridadweb/getCompania").at(0);
  EXPECT_EQ(companyRequest.body, R"({"cia_id":"001","lendata":false})");
  EXPECT_EQ(companyRequest.header("Authorization"), "Bearer tok-new");
  EXPECT_EQ(companyRequest.header("usr_id"), "carla");

  ASSERT_EQ(store->rows.count(QStringLiteral("001")), 1u);
  const auto& row = store->rows.at(QStringLiteral("001"));
  EXPECT_EQ(row.company, kCompany);
  EXPECT_EQ(row.desctosybonif, QStringLiteral("S"));
  EXPECT_TRUE(row.logo.isEmpty()) << "no logo: zero bytes";
  // The company has no img, so the image address must not be asked at all.
  EXPECT_TRUE(fake.requestsTo("/Map/imageViewer").empty());
  EXPECT_TRUE(home.logged(QStringLiteral("AuthService Insert parametros: {cia_nomext: Comercial Demo S.A.")));
  EXPECT_TRUE(notices->shown.empty());
}

TEST_F(AuthServiceTest, LogoArrivesWithTheRowAndOnlyForAWholeNumber) {
  Json company = kCompany;
  company["img"] = 12;
  fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(company));
  ASSERT_TRUE(login());
  EXPECT_EQ(store->rows.at(QStringLiteral("001")).logo, QByteArray("LOGO"));
  const auto images = fake.requestsTo("/Map/imageViewer");
  // A new row with a logo leads to two image requests in one login. The first asks for id 12 with
  // seg S.
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].param("id"), "12");
  EXPECT_EQ(images[0].param("seg"), "S");
  EXPECT_TRUE(home.logged(QStringLiteral("Imagen guardada en la tabla archivo con id: 12")));

  // Emptying the store makes the next login a first one again, and the cleared log hides the two
  // image requests above.
  store->rows.clear();
  fake.clearLog();
  // The same digits as text are not a whole number, so no image is requested, but the row is still
  // written.
  company["img"] = "12";
  fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(company));
  ASSERT_TRUE(login());
  EXPECT_TRUE(fake.requestsTo("/Map/imageViewer").empty());
  EXPECT_EQ(store->rows.count(QStringLiteral("001")), 1u);
}

// The company already has a row the second time, so login refreshes it: one insert and one refresh
// in all, with the new name taken over and the printer's address left alone.
TEST_F(AuthServiceTest, ASecondLoginRefreshesTheIdentityOnly) {
  ASSERT_TRUE(login());
  store->rows.at(QStringLiteral("001")).destination = QStringLiteral("tcp://10.0.0.9:9100");
  Json company = kCompany;
  company["cia_nomext"] = "Nuevo Nombre";
  fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(company));
  ASSERT_TRUE(login());
  EXPECT_EQ(store->inserts, 1);
  const auto& row = store->rows.at(QStringLiteral("001"));
  EXPECT_EQ(row.writes, 1);
  EXPECT_EQ(row.company.value("cia_nomext", ""), "Nuevo Nombre");
  EXPECT_EQ(row.destination, QStringLiteral("tcp://10.0.0.9:9100"));
  EXPECT_TRUE(home.logged(QStringLiteral("AuthService Update parametros: ")));
}

// Covers each refusal twice, with a dialog and with a notice, and checks after every one that the
// stored session is still the old one.
TEST_F(AuthServiceTest, RefusalsKeepThePreviousSession) {
  auto prompter = std::make_shared<testsupport::RecordingPrompter>();
  struct Case {
    const char* name;
    Json answer;
    QString title;
    QString message;
  };
  // Only a real boolean true counts as success; the text "true" is refused. A missing pKey and a
  // null idToken are refused as well, although success is true.
  Json textTrue = acceptedAnswer();
  textTrue["success"] = "true";
  Json noKey = acceptedAnswer();
  noKey.erase("pKey");
  Json nullToken = acceptedAnswer();
  nullToken["idToken"] = nullptr;
  // The server's own titulo and mensaje are used when it sends them. The other rows have neither
  // and fall back to "Error" and "Login fallido".
  const Case cases[] = {
      {"refused", Json{{"success", false}, {"titulo", "Acceso"}, {"mensaje", "Clave incorrecta"}}, "Acceso",
       "Clave incorrecta"},
      {"success as text", textTrue, "Error", "Login fallido"},
      {"no key", noKey, "Error", "Login fallido"},
      {"null token", nullToken, "Error", "Login fallido"},
  };
  storePreviousSession();
  // With a Prompter registered the refusal is a dialog, without one it becomes a notice. The
  // dialog round comes first, so the second round has a prompter to remove.
  for (bool withDialogs : {true, false}) {
    if (withDialogs) platform::ServiceLocator::instance().put<platform::Prompter>(prompter);
    if (!withDialogs) platform::ServiceLocator::instance().remove<platform::Prompter>({}, true);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withDialogs ? " dialog" : " notice"));
      prompter->asked.clear();
      notices->shown.clear();
      fake.answer("POST", "/Seguridadweb/getLogin", Reply::json(c.answer));
      EXPECT_FALSE(login());
      expectPreviousSession();
      if (withDialogs) {
        ASSERT_EQ(prompter->asked.size(), 1u);
        EXPECT_EQ(prompter->asked[0].title, c.title);
        EXPECT_EQ(prompter->asked[0].message, c.message);
        EXPECT_EQ(prompter->asked[0].buttons, QStringList{QStringLiteral("OK")});
        EXPECT_TRUE(notices->shown.empty());
      } else {
        ASSERT_EQ(notices->shown.size(), 1u);
        // The notice has a fixed title, so the server's titulo shows in the dialog only.
        EXPECT_EQ(notices->shown[0].title, QStringLiteral("⚠️ Error de conexión! Login fallido"));
        EXPECT_EQ(notices->shown[0].message, c.message);
      }
    }
  }
  EXPECT_TRUE(store->rows.empty());
}

// These failures end in a notice whose text starts with "Login fallido: " followed by the cause.
// No earlier session is stored here, so any token or user data found afterwards would come from
// the failed login.
TEST_F(AuthServiceTest, FailedRequestsAndOddAnswersStoreNothing) {
  // The set-up is a function because one row changes the server address while the others change an
  // answer.
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"three connection failures",
       [&] { backend::AppConfig::set(QString::fromStdString(FakeBackend::closedOrigin()) + "/rest/", base()); }},
      {"error status", [&] { fake.answer("POST", "/Seguridadweb/getLogin", Reply::json(Json{{"message", "x"}}, 500)); }},
      {"answer is not a map", [&] { fake.answer("POST", "/Seguridadweb/getLogin", Reply::text("<html>")); }},
      {"token is not a text",
       [&] {
         Json answer = acceptedAnswer();
         // A number is handled differently from the null token of the refusals: it counts as a
         // failed request, with the cause added to the message.
         answer["idToken"] = 5;
         fake.answer("POST", "/Seguridadweb/getLogin", Reply::json(answer));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    notices->shown.clear();
    c.arrange();
    EXPECT_FALSE(login());
    EXPECT_FALSE(AuthStorage::getToken());
    EXPECT_FALSE(AuthStorage::getUserData());
    ASSERT_EQ(notices->shown.size(), 1u);
    EXPECT_TRUE(notices->shown[0].message.startsWith(QStringLiteral("Login fallido: ")));
    // Undoes the address change of the first row; otherwise the later rows would never reach the
    // fake server.
    backend::AppConfig::set(base(), base());
  }
  EXPECT_TRUE(store->rows.empty());
}

// Protects the first `allowed` values, then fails.
class FailingSecretStore : public platform::SecretStore {
 public:
  explicit FailingSecretStore(int allowed) : _allowed(allowed) {}
  std::optional<QByteArray> protect(const QByteArray& clear) override {
    // The old value is compared and then lowered. With 3 allowed, the calls see 3, 2 and 1 and
    // succeed, the fourth sees 0 and fails, and so do the ones after it.
    if (_allowed-- <= 0) return std::nullopt;
    // Base64 with a mark in front, which is enough to show that a value went through protect.
    // unprotect refuses text without the mark and cuts off its 7 characters before decoding.
    return QByteArray("sealed:") + clear.toBase64();
  }
  std::optional<QByteArray> unprotect(const QByteArray& sealed) override {
    if (!sealed.startsWith("sealed:")) return std::nullopt;
    return QByteArray::fromBase64(sealed.mid(7));
  }

 private:
  int _allowed;
};

TEST_F(AuthServiceTest, AFailedSessionWritePutsThePreviousSessionBack) {
  platform::setSecretStore(std::make_unique<FailingSecretStore>(3));  // two for the old session, one for the new token
  storePreviousSession();
  // The new token takes the third and last place, and the next value fails halfway through the
  // write. From then on protect refuses every call, so the old token has to come back without
  // being sealed again.
  EXPECT_FALSE(login());
  expectPreviousSession();
  // Not kept on this computer: the caller tells it.
  EXPECT_TRUE(sessionNotKept);
  EXPECT_TRUE(notices->shown.empty());
  EXPECT_TRUE(fake.requestsTo("/Seguridadweb/getCompania").empty());
}

TEST_F(AuthServiceTest, ASessionTheDiskCannotTakeIsNotBegunAndLeftToTheCallerToTell) {
  VX_NEEDS_FULL_DISK();
  storePreviousSession();
  {
    // The disk is full only inside this block, so the checks and the restart below run with room
    // again.
    testsupport::FullDisk full(1);
    EXPECT_FALSE(login());
  }
  EXPECT_TRUE(sessionNotKept);
  // No failure of the connection is claimed: the caller says it is the disk.
  EXPECT_TRUE(notices->shown.empty());
  EXPECT_TRUE(fake.requestsTo("/Seguridadweb/getCompania").empty());
  // The session of before, in this run and after a restart.
  expectPreviousSession();
  // Starting the store again reads from disk, as after a restart. The check before it sees the
  // running state, this one what was really written.
  platform::KeyValueStore::start();
  expectPreviousSession();
}

// A logout has to be written before anything else changes. Otherwise the program would show a
// closed session that comes back after a restart.
TEST_F(AuthServiceTest, ALogoutTheDiskCannotTakeLeavesTheSessionOnUntilOneIsWritten) {
  VX_NEEDS_FULL_DISK();
  storePreviousSession();
  auto client = std::make_shared<backend::ApiClient>();
  // endSession receives only the container, so the client whose headers it clears is registered in
  // the locator.
  platform::ServiceLocator::instance().put<backend::ApiClient>(client);
  client->setUserAndCompany(backend::UserLogin{"ana"}, backend::CompanyCode{"009"});
  auto& root = platform::ProviderContainer::root();
  root.setState(backend::isLoggedInProvider, true);
  // Taken while the session is on, so it tells afterwards whether that session has ended.
  const backend::SessionTicket ticket;
  int moved = 0;
  // Context of the connection below. It is declared after moved and so destroyed first, which cuts
  // the connection before the counter that the lambda refers to is gone.
  QObject listener;
  QObject::connect(&backend::SessionEvents::instance(), &backend::SessionEvents::sessionMoved, &listener,
                   [&moved] { ++moved; });
  {
    testsupport::FullDisk full(1);
    try {
      backend::endSession(root);
      ADD_FAILURE() << "a logout the disk did not take was reported done";
    } catch (const backend::SessionNotKept& e) {
      EXPECT_EQ(e.text(), backend::SessionNotKept::logoutMessage());
    }
  }
  // Nothing of the logout happened: the session goes on, in this run and after a restart.
  EXPECT_FALSE(ticket.ended());
  EXPECT_TRUE(root.read(backend::isLoggedInProvider));
  EXPECT_EQ(client->api().options().headers.value("cia_id"), QStringLiteral("009"));
  // The signal must not be sent for a logout that failed, or listeners would react to a session
  // that still goes on.
  EXPECT_EQ(moved, 0);
  expectPreviousSession();
  platform::KeyValueStore::start();
  expectPreviousSession();

  // With room on the disk the next logout is done and written.
  backend::endSession(root);
  EXPECT_TRUE(ticket.ended());
  EXPECT_FALSE(root.read(backend::isLoggedInProvider));
  EXPECT_FALSE(client->api().options().headers.contains("cia_id"));
  // One in total: the successful logout was announced, the failed one was not.
  EXPECT_EQ(moved, 1);
  platform::KeyValueStore::start();
  EXPECT_FALSE(AuthStorage::getToken());
  EXPECT_FALSE(AuthStorage::getUserData());
}

// Holds back one answer of the company step at a time, logs out while the login waits for it, then
// lets the answer through. The login has to notice the ended session before its next request or
// write.
TEST_F(AuthServiceTest, ALogoutDuringTheCompanyStepStopsItsRequestsAndWrites) {
  Json company = kCompany;
  // The img entry is needed for the login to reach the logo request of the last two rows.
  company["img"] = 12;
  fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(company));
  const struct {
    const char* name;
    const char* method;
    const char* path;  // the request whose answer comes after the logout
    Reply answer;
    bool companyHasRow;
  } cases[] = {
      {"company data", "POST", "/Seguridadweb/getCompania", Reply::json(company), false},
      {"online parameter", "GET", "/Cxcp01/getRegistro", Reply::json(Json{{"par_online", "S"}}), false},
      {"logo of a new row", "GET", "/Map/imageViewer", Reply::bytes("LOGO"), false},
      {"logo of a refreshed row", "GET", "/Map/imageViewer", Reply::bytes("LOGO"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store->rows.clear();
    store->inserts = 0;
    // The logo "OLD" differs from the one the server sends, so a write after the logout would be
    // seen.
    if (c.companyHasRow) store->rows[QStringLiteral("001")] = {kCompany, QStringLiteral("S"), QByteArray("OLD")};
    fake.clearLog();
    home.clearLog();
    HeldAnswer late(c.answer);
    fake.on(c.method, c.path, late.handler());

    backend::ApiClient client;
    AuthService service(client, store);
    // Started without runTask, unlike in the helper, because the test has to act while the login
    // is still pending. Client and service are declared before it and so outlive it.
    auto logging = service.login(QStringLiteral("carla"), QStringLiteral("1234"),
                                 QString::fromLatin1(backend::modules::kTill), platform::ProviderContainer::root());
    // The logout must come after the request has reached the server and before its answer. Logging
    // out earlier would test another step than the one named.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fake.requestsTo(c.path).empty(); }));
    const size_t requestsBefore = fake.requests().size();
    backend::endSession(platform::ProviderContainer::root());
    late.release();
    // False although the server accepted the login, since the session it began no longer exists.
    EXPECT_FALSE(runTask(std::move(logging)));

    // Nothing after the logout: no request, no new row, no logo.
    EXPECT_EQ(fake.requests().size(), requestsBefore);
    EXPECT_EQ(store->inserts, 0);
    EXPECT_EQ(store->rows.size(), c.companyHasRow ? 1u : 0u);
    if (c.companyHasRow) {
      EXPECT_EQ(store->rows.at(QStringLiteral("001")).logo, QByteArray("OLD"));
    }
    EXPECT_FALSE(AuthStorage::getToken().has_value());
    EXPECT_TRUE(home.logged(QStringLiteral("sesión cerrada durante el login")));
    // Puts the plain answer back in place of the held one. Later rows pass through the same path
    // on the way to their own step, for example the company data before the online parameter.
    fake.answer(c.method, c.path, c.answer);
  }
}

// Once the session is stored, a failure in the company step does not undo the login and shows no
// notice. It is found in the log only.
TEST_F(AuthServiceTest, CompanyStepFailuresOnlyWarn) {
  // Company data failing with 500: logged in, parameters untouched, one warning.
  fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(Json{{"message", "caido"}}, 500));
  EXPECT_TRUE(login());
  EXPECT_EQ(AuthStorage::getToken(), QStringLiteral("tok-new"));
  EXPECT_TRUE(store->rows.empty());
  int warnings = 0;
  for (const QString& line : home.logLines()) {
    // Adds 1 for each line with this beginning, so that a warning written twice would fail the
    // test.
    warnings += line.startsWith(QStringLiteral("AuthService post-login warning (no bloquea acceso): "));
  }
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(notices->shown.empty());

  // The online parameter failing: the row is written with an empty permission.
  fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(kCompany));
  // The first half left the store empty, so this login inserts a row. It does so without the
  // parameter, leaving desctosybonif empty where a working answer gives "S".
  fake.answer("GET", "/Cxcp01/getRegistro", Reply::empty(503));
  EXPECT_TRUE(login());
  EXPECT_EQ(store->rows.at(QStringLiteral("001")).desctosybonif, QString());
  EXPECT_TRUE(home.logged(QStringLiteral("Error obteniendo getCxcparam: ApiException(statusCode: 503")));
}

// Without ciadefault there is no company to ask about. The login still counts as done, and the
// skipped step is logged.
TEST_F(AuthServiceTest, AnAnswerWithoutACompanySkipsTheCompanyStep) {
  Json answer = acceptedAnswer();
  answer.erase("ciadefault");
  fake.answer("POST", "/Seguridadweb/getLogin", Reply::json(answer));
  EXPECT_TRUE(login());
  EXPECT_TRUE(fake.requestsTo("/Seguridadweb/getCompania").empty());
  EXPECT_TRUE(store->rows.empty());
  EXPECT_TRUE(home.logged(QStringLiteral("se omiten los datos de la compañía")));
}

TEST(PasswordDigest, LowerCaseHexMd5OfUtf8) {
  EXPECT_EQ(AuthService::passwordDigest(QStringLiteral("1234")), QStringLiteral("81aaec388138a8a2b5d0e79943c660c6"));
  // ñ takes two bytes in UTF-8 and one in Latin-1, so this digest fixes the encoding, which the
  // plain digits of the first check cannot do.
  EXPECT_EQ(AuthService::passwordDigest(QStringLiteral("ñ")), QStringLiteral("94c701c0631b9d2b2032f11964c90f24"));
}

}  // namespace
}  // namespace backendtest
