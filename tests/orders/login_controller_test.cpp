// The order area's login: form checks, the online login for the order
// module, the user row, the remembered login, the login state and the page
// that replaces the login.
#include "orders_fixture.h"

#include "backend/api_client.h"
#include "backend/auth_service.h"
#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "backend/module_codes.h"
#include "db/db_instance.h"
#include "orders/login_controller.h"
#include "orders/profile_controller.h"
#include "platform/key_value_store.h"
#include "platform/secret_store.h"
#include "platform/service_locator.h"
#include "support/full_disk.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace orderstest {
namespace {

using orders::LoginController;

// Runs whole logins against a fake back end and then looks at what each one left behind: the user
// row, the session, the remembered login in two stores, the notices and the navigation. SetUp
// arranges answers for a login that succeeds, and a test replaces just the answer it is about by
// setting the same method and path again. The login helper fills the form fields and runs the
// controller's task to its end, while the tests about a logout or a closing screen start the task
// themselves so that they can act while it waits. The stores are process-wide instances, so the
// tests reach them directly and not through the controller.
class LoginControllerTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    // The session is kept behind static functions and not in the fixture, so it is emptied here;
    // the tests that expect no token depend on that.
    backend::AuthStorage::clearAll();
    navigator = useRecordingNavigator();
    fake.answer("POST", "/Seguridadweb/getLogin",
                Reply::json(Json{{"success", true}, {"idToken", "tok"}, {"pKey", "pk"}, {"usr_id", "carla"},
                                 {"usr_nombre", "Carla"}, {"usr_apellido", "Ruiz"}, {"ciadefault", "001"},
                                 {"archivo", 4}}));
    fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(Json{{"cia_nomcomp", "Tienda"}}));
    fake.answer("GET", "/Cxcp01/getRegistro", Reply::json(Json{{"par_online", "S"}}));
    answerParamsVendedor(Reply::json(Json{{"success", true}, {"ven_nombre", "Ana Vendedora"}, {"ven_supervisor", "SUP"}}));
    controller = std::make_unique<LoginController>([] { return new QWidget; });
  }

  // Sets the text exactly as typed, since trimming is the controller's work, and returns the
  // login's own result: true when the user got in.
  bool login(const QString& user, const QString& password) {
    controller->loginText = user;
    controller->passwordText = password;
    return runTask(controller->login(platform::ProviderContainer::root()), 20000);
  }
  // The database provider is asynchronous, so it is run to its end here and the tests can query
  // rows in plain calls.
  std::shared_ptr<db::AppDatabase> appDb() { return runTask(platform::ProviderContainer::root().readAsync(db::appDatabaseProvider)); }
  std::vector<db::Usuario> users() { return appDb()->select(appDb()->usuarios()).get(); }
  bool loggedIn() { return platform::ProviderContainer::root().read(backend::isLoggedInProvider); }

  std::shared_ptr<testsupport::RecordingNavigator> navigator;
  std::unique_ptr<LoginController> controller;
};

TEST_F(LoginControllerTest, FirstLoginCreatesTheUserRowRemembersAndOpensTheShell) {
  controller->rememberMe = true;
  // The spaces matter: the user name and the password are trimmed for the request, whereas the
  // remembered password keeps them.
  ASSERT_TRUE(login("  carla  ", " secret1 "));

  const Json sent = fake.requestsTo("/Seguridadweb/getLogin").at(0).json();
  EXPECT_EQ(sent["usr_id"], "carla");
  // The password travels as its digest, taken from the trimmed text; the digest of " secret1 "
  // with its spaces would not match.
  EXPECT_EQ(sent["usr_pssd"], backend::AuthService::passwordDigest("secret1").toStdString());
  EXPECT_EQ(sent["modulo"], backend::modules::kOrders);

  const auto rows = users();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].login, "carla");
  // None of the answers carries a pin, a phone or a till, so these three values are the ones the
  // controller gives a newly created row.
  EXPECT_EQ(rows[0].pin, "73591");
  EXPECT_EQ(rows[0].telefono, "73591");
  EXPECT_EQ(rows[0].caja, "00");
  EXPECT_EQ(rows[0].nombres, "Carla");
  EXPECT_EQ(rows[0].apellidos, "Ruiz");
  // The row is put together from two answers: the names, company and picture come from the login,
  // the seller and supervisor from the seller's parameters.
  EXPECT_EQ(rows[0].vendedor, "Ana Vendedora");
  EXPECT_EQ(rows[0].supervisor, "SUP");
  EXPECT_EQ(rows[0].empresaId, "001");
  EXPECT_EQ(rows[0].archivoImagen, 4);

  EXPECT_TRUE(loggedIn());
  // Comparing the whole history also proves that there was just one navigation, and that it
  // replaced the login page.
  EXPECT_EQ(navigator->history, QStringList{"replace:/shopping-manager-full-app"});
  EXPECT_FALSE(controller->isLoading());
  for (platform::JsonFileStore* store : {&platform::KeyValueStore::instance(), &platform::PreferencesStore::instance()}) {
    EXPECT_EQ(store->read(LoginController::kRememberKey), Json(true));
    EXPECT_EQ(store->readString(LoginController::kLoginKey), "carla");
    EXPECT_EQ(store->readSecret(LoginController::kPasswordKey), QString(" secret1 "));  // kept as typed
    EXPECT_FALSE(store->all().dump().find("secret1") != std::string::npos);            // never in clear
  }
}

TEST_F(LoginControllerTest, ALaterLoginInOtherLetterCaseUpdatesTheStoredRowKeepsItsTillAndForgetsTheLogin) {
  // The stored login is in capitals and the typed one is not. A match that minded letter case
  // would add a second row, which the size check below would catch.
  appDb()->upsert(appDb()->usuarios(),
                  db::Usuario{.login = "CARLA", .nombres = "Old", .apellidos = "", .pin = "$argon2id$x",
                              .telefono = "099", .vendedor = "", .caja = "001", .supervisor = "", .empresaId = "009",
                              .archivoImagen = 0, .updatedAt = QDateTime::currentDateTime()}
                      .toCompanion());
  for (platform::JsonFileStore* store : {&platform::KeyValueStore::instance(), &platform::PreferencesStore::instance()}) {
    store->write(LoginController::kRememberKey, true);
    store->write(LoginController::kLoginKey, "carla");
    store->writeSecret(LoginController::kPasswordKey, "secret1");
  }
  // Both stores were filled above, so unticking the box has something to remove. The name and the
  // password go, while the remember key stays behind with the value false.
  controller->rememberMe = false;
  ASSERT_TRUE(login("carla", "secret1"));
  const auto rows = users();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].login, "CARLA");
  // An existing row keeps its pin, phone and till; the names and the company are taken from the
  // new answers.
  EXPECT_EQ(rows[0].pin, "$argon2id$x");
  EXPECT_EQ(rows[0].telefono, "099");
  EXPECT_EQ(rows[0].caja, "001");  // the till a point-of-sale session stored stays
  EXPECT_EQ(rows[0].nombres, "Carla");
  EXPECT_EQ(rows[0].empresaId, "001");
  for (platform::JsonFileStore* store : {&platform::KeyValueStore::instance(), &platform::PreferencesStore::instance()}) {
    EXPECT_EQ(store->read(LoginController::kRememberKey), Json(false));
    EXPECT_FALSE(store->hasData(LoginController::kLoginKey));
    EXPECT_FALSE(store->hasData(LoginController::kPasswordKey));
  }
}

// Each case holds back one answer, logs out while the login waits for it, and then lets it
// through. The answer itself is a success, so whatever the login stored or opened afterwards would
// bring back a session the user has just ended.
TEST_F(LoginControllerTest, ALogoutBeforeTheAnswersAreInEndsTheLogin) {
  // The page the logout goes to; the history check below finds it under this name.
  navigator->registerPage("homes", [] { return new QWidget; });
  const struct {
    const char* name;
    std::string method, path;
    Reply answer;
  } cases[] = {
      {"the login's answer", "POST", "/Seguridadweb/getLogin",
       Reply::json(Json{{"success", true}, {"idToken", "tok"}, {"pKey", "pk"}, {"usr_id", "carla"},
                        {"ciadefault", "001"}})},
      {"the seller's parameters", "GET", ordersPath("/getParamsVendedor"),
       Reply::json(Json{{"success", true}, {"ven_nombre", "Ana Vendedora"}})},
  };
  for (const auto& c : cases) {
    backendtest::HeldAnswer late(c.answer);
    // Only this case's request is held. The line at the end of the loop puts the plain answer
    // back, so that the second case gets past the login request and stops at the seller's
    // parameters.
    fake.on(c.method, c.path, late.handler());
    fake.clearLog();
    navigator->history.clear();
    controller->rememberMe = true;
    controller->loginText = QStringLiteral("carla");
    controller->passwordText = QStringLiteral("secret1");
    auto logging = controller->login(platform::ProviderContainer::root());
    // Once the request has arrived, the login is certainly waiting for its answer, so the logout
    // falls in the middle of it and not before or after.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fake.requestsTo(c.path).empty(); }, 20000)) << c.name;
    orders::ProfileController profile;
    runTask(profile.logout(platform::ProviderContainer::root()));
    late.release();
    // False although the back end accepted the login: the logout in between decides the result.
    EXPECT_FALSE(runTask(std::move(logging), 20000)) << c.name;

    EXPECT_FALSE(loggedIn()) << c.name;
    EXPECT_FALSE(backend::AuthStorage::getToken().has_value()) << c.name;
    EXPECT_FALSE(backend::AuthStorage::getUserData().has_value()) << c.name;
    EXPECT_TRUE(users().empty()) << c.name;
    EXPECT_FALSE(platform::KeyValueStore::instance().hasData(LoginController::kLoginKey)) << c.name;
    // The only entry is the logout's own; the resumed login must not open the shell on top of it.
    EXPECT_EQ(navigator->history, QStringList{"replaceAll:homes"}) << c.name;
    EXPECT_FALSE(controller->isLoading()) << c.name;
    fake.answer(c.method, c.path, c.answer);
  }
}

TEST_F(LoginControllerTest, FormChecksStopTheLoginBeforeAnythingIsSent) {
  // One character above the upper limit: 101 is refused in the table, while 100 passes in the last
  // check.
  const QString tooLong(101, 'x');
  struct Case {
    QString login, password;
    std::optional<QString> loginError, passwordError;
  };
  const std::optional<QString> none;
  // A name of spaces counts as empty, since it is judged after trimming. Each case breaks one
  // field only, so the other field's error must stay unset.
  const Case cases[] = {
      {"", "secret1", "Por favor ingresa tu correo electrónico o ID", none},
      {"   ", "secret1", "Por favor ingresa tu correo electrónico o ID", none},
      {"carla", "", none, "Por favor ingresa tu contraseña"},
      {"carla", "abc", none, "La contraseña debe tener entre 6 y 100 caracteres"},
      {"carla", tooLong, none, "La contraseña debe tener entre 6 y 100 caracteres"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(login(c.login, c.password));
    EXPECT_EQ(controller->loginError(), c.loginError) << c.login.toStdString();
    EXPECT_EQ(controller->passwordError(), c.passwordError) << c.password.toStdString();
    EXPECT_FALSE(controller->isLoading());
  }
  EXPECT_TRUE(fake.requestsTo("/Seguridadweb/getLogin").empty());
  EXPECT_EQ(LoginController::validatePassword("abcd"), std::nullopt);
  EXPECT_EQ(LoginController::validatePassword(QString(100, 'x')), std::nullopt);
}

TEST_F(LoginControllerTest, ARefusedLoginShowsTheNoticeAndStays) {
  fake.answer("POST", "/Seguridadweb/getLogin", Reply::json(Json{{"success", false}, {"mensaje", "Clave errada"}}));
  EXPECT_FALSE(login("carla", "secret1"));
  ASSERT_FALSE(notices->shown.empty());
  EXPECT_EQ(notices->shown.back().title, "Error de conexión! Login fallido");
  // The notice has the program's own wording; the back end's "Clave errada" is not shown.
  EXPECT_EQ(notices->shown.back().message, "Usuario o clave incorrectos");
  EXPECT_FALSE(loggedIn());
  EXPECT_TRUE(navigator->history.isEmpty());
  EXPECT_FALSE(controller->isLoading());
}

TEST_F(LoginControllerTest, ASessionTheDiskCannotTakeIsSaidOnceAsTheDisks) {
  VX_NEEDS_FULL_DISK();
  {
    // The braces keep the disk full for the login alone, so the checks after them run with space
    // again.
    testsupport::FullDisk full(1);
    EXPECT_FALSE(login("carla", "secret1"));
  }
  // One notice only: the failed write must not be reported a second time as a refused login.
  ASSERT_EQ(notices->shown.size(), 1u);
  EXPECT_EQ(notices->shown[0].title, "Error");
  EXPECT_EQ(notices->shown[0].message, backend::SessionNotKept::message());
  EXPECT_FALSE(loggedIn());
  EXPECT_TRUE(navigator->history.isEmpty());
  EXPECT_FALSE(controller->isLoading());
  EXPECT_FALSE(backend::AuthStorage::getToken().has_value());
}

TEST_F(LoginControllerTest, PostLoginFailuresDoNotBlockTheLogin) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    // Whether the usuarios row is still written. The login itself must succeed in both cases.
    bool rowWritten;
  };
  // Without the seller's parameters the row is written with an empty seller and supervisor. With a
  // text where the picture number belongs, no row is written at all, and the user still gets in.
  const Case cases[] = {
      {"salesperson query fails", [&] { answerParamsVendedor(Reply::json(Json{{"message", "x"}}, 500)); }, true},
      {"picture number is not whole",
       [&] {
         fake.answer("POST", "/Seguridadweb/getLogin",
                     Reply::json(Json{{"success", true}, {"idToken", "t"}, {"pKey", "p"}, {"ciadefault", "001"},
                                      {"archivo", "foto"}}));
       },
       false},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that the count below shows what this login wrote and not a row of
    // the previous case.
    appDb()->rawExecute("DELETE FROM usuarios");
    c.arrange();
    controller = std::make_unique<LoginController>([] { return new QWidget; });
    EXPECT_TRUE(login("carla", "secret1")) << c.name;
    EXPECT_EQ(users().size(), c.rowWritten ? 1u : 0u) << c.name;
    if (c.rowWritten) {
      EXPECT_EQ(users()[0].vendedor, "") << c.name;
      EXPECT_EQ(users()[0].supervisor, "") << c.name;
    }
    EXPECT_TRUE(loggedIn()) << c.name;
  }
  EXPECT_TRUE(home.logged("Error obteniendo parámetros de vendedor: "));
  EXPECT_TRUE(home.logged("Post-login warning (no bloquea acceso): "));
}

TEST_F(LoginControllerTest, PressingTwiceStartsOneLoginAndAClosedScreenStillKeepsTheSession) {
  // The delay keeps the first login open long enough for the second press and for the screen to
  // go.
  fake.answer("POST", "/Seguridadweb/getLogin",
              Reply::json(Json{{"success", true}, {"idToken", "t"}, {"pKey", "p"}, {"ciadefault", "001"}})
                  .after(std::chrono::milliseconds(400)));
  controller->loginText = "carla";
  controller->passwordText = "secret1";
  controller->rememberMe = true;
  // Empty until the login has ended, which tells "still running" from a login that returned false.
  std::optional<bool> first;
  // The lambda captures nothing and takes its objects as parameters. It is a temporary that is
  // gone at the end of this statement, and captures would go with it, whereas the coroutine's
  // frame keeps its own parameters. The controller is used only to make the call, so the later
  // reset does not matter to this wrapper.
  auto running = [](LoginController& c, std::optional<bool>& out) -> QCoro::Task<void> {
    out = co_await c.login(platform::ProviderContainer::root());
  }(*controller, first);
  // Refused because the first login is still running; the single request counted below shows that
  // the press sent nothing.
  EXPECT_FALSE(runTask(controller->login(platform::ProviderContainer::root())));  // the second press
  ASSERT_TRUE(testsupport::waitUntil([&] { return !fake.requestsTo("/Seguridadweb/getLogin").empty(); }));
  // From here the login has to finish without its controller, so whatever it needs after the
  // answer must not live in the object destroyed here.
  controller.reset();  // the screen goes while the back end answers
  ASSERT_TRUE(testsupport::waitUntil([&] { return first.has_value(); }, 10000));
  EXPECT_TRUE(*first);
  EXPECT_EQ(fake.requestsTo("/Seguridadweb/getLogin").size(), 1u);
  // What outlives the screen is done; nothing touches the screen or navigates.
  ASSERT_EQ(users().size(), 1u);
  EXPECT_EQ(users()[0].vendedor, "Ana Vendedora");
  EXPECT_TRUE(loggedIn());
  EXPECT_EQ(platform::KeyValueStore::instance().readString(LoginController::kLoginKey), "carla");
  EXPECT_TRUE(navigator->history.isEmpty());
}

// Protects everything but the one password it cannot take.
class PasswordRefusingStore : public platform::SecretStore {
 public:
  std::optional<QByteArray> protect(const QByteArray& clear) override {
    // Refuses just these bytes, so other secrets can still be stored through the same store and
    // the failure belongs to this password alone.
    if (clear == "secret1") return std::nullopt;
    // Base64 hides the clear text, so a search of the stored data for the password finds it only
    // if it was written unprotected.
    return QByteArray("sealed:") + clear.toBase64();
  }
  std::optional<QByteArray> unprotect(const QByteArray& sealed) override {
    if (!sealed.startsWith("sealed:")) return std::nullopt;
    // Drops the seven characters of "sealed:" that protect put in front; a value without them was
    // refused above.
    return QByteArray::fromBase64(sealed.mid(7));
  }
};

TEST_F(LoginControllerTest, APasswordTheSecretStoreCannotProtectIsNotRememberedAndTheLoginGoesOn) {
  // Written before the refusing store is installed, so an older password is really there. Left in
  // place, it would later be offered together with the new login name.
  platform::KeyValueStore::instance().writeSecret(LoginController::kPasswordKey, "old-one");
  platform::setSecretStore(std::make_unique<PasswordRefusingStore>());
  controller->rememberMe = true;
  ASSERT_TRUE(login("carla", "secret1"));
  EXPECT_TRUE(loggedIn());
  EXPECT_EQ(navigator->history, QStringList{"replace:/shopping-manager-full-app"});
  for (platform::JsonFileStore* store : {&platform::KeyValueStore::instance(), &platform::PreferencesStore::instance()}) {
    EXPECT_EQ(store->read(LoginController::kRememberKey), Json(true));
    EXPECT_EQ(store->readString(LoginController::kLoginKey), "carla");
    EXPECT_FALSE(store->hasData(LoginController::kPasswordKey));  // neither the new one nor an older one
    EXPECT_FALSE(store->all().dump().find("secret1") != std::string::npos);
  }
  // Two stores fail to take the password, but the user is told once.
  int told = 0;
  for (const auto& n : notices->shown) told += n.title == "Recordar mis datos" ? 1 : 0;
  EXPECT_EQ(told, 1);
}

TEST_F(LoginControllerTest, RememberedLoginIsReadFromEitherStore) {
  auto& prefs = platform::PreferencesStore::instance();
  // Only the preferences are filled at first, so the values read below can have come from nowhere
  // else.
  prefs.write(LoginController::kRememberKey, true);
  prefs.write(LoginController::kLoginKey, "carla");
  prefs.writeSecret(LoginController::kPasswordKey, " clave ");
  controller->loadRememberedData();
  EXPECT_TRUE(controller->rememberMe);
  EXPECT_EQ(controller->loginText, "carla");
  EXPECT_EQ(controller->passwordText, " clave ");

  // Now the stores disagree about the name, "otra" here and "carla" in the preferences, which
  // shows the one that wins.
  platform::KeyValueStore::instance().write(LoginController::kLoginKey, "otra");
  controller->loadRememberedData();
  EXPECT_EQ(controller->loginText, "otra");  // the key-value store comes first
}

}  // namespace
}  // namespace orderstest
