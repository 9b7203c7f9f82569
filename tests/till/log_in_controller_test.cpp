// The cashier's online login over the fake back end, its validators and the
// remembered credentials.
#include "till_fixture.h"

#include "backend/auth_service.h"
#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "platform/key_value_store.h"
#include "till/log_in_controller.h"
#include "till/remembered_credentials.h"
#include "till/splash_screen2.h"
#include "till/splash_screen2_controller.h"
#include "backend/start_data.h"
#include "support/environment_text.h"
#include "support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tilltest {
namespace {

using till::LogInController;
using till::RememberedCredentials;

TEST(LogInValidators, LoginIdAndPasswordRules) {
  EXPECT_EQ(LogInController::validateLoginId(QString()), QStringLiteral("Por favor ingresa tu correo electrónico o ID"));
  EXPECT_TRUE(LogInController::validateLoginId(QStringLiteral("   ")).has_value());
  // Spaces around an id do no harm; only an id that is blank throughout is refused.
  EXPECT_FALSE(LogInController::validateLoginId(QStringLiteral(" ana ")).has_value());

  LogInController controller;
  // The cases sit on both sides of each limit: 5 and 101 characters are refused, 6 and 100
  // accepted. Five spaces get the length message and not the one for an empty password, because
  // they are counted as typed.
  const struct {
    QString password;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {QString(), "Ingrese su contraseña"},
      {QString(5, QLatin1Char('a')), "La contraseña debe ser entre 6 y 100 caracteres"},
      {QString(6, QLatin1Char('a')), nullptr},
      {QString(100, QLatin1Char('a')), nullptr},
      {QString(101, QLatin1Char('a')), "La contraseña debe ser entre 6 y 100 caracteres"},
      {QStringLiteral("     "), "La contraseña debe ser entre 6 y 100 caracteres"},  // not trimmed
  };
  for (const auto& c : cases) {
    // A new spy for each case counts from zero. A refused password asks for exactly one shake and
    // an accepted one for none.
    QSignalSpy shakes(&controller, &LogInController::passwordShakeRequested);
    const auto message = controller.validatePassword(c.password);
    if (c.message) {
      EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.password.size();
      EXPECT_EQ(shakes.count(), 1);
    } else {
      EXPECT_FALSE(message.has_value()) << c.password.size();
      EXPECT_EQ(shakes.count(), 0);
    }
  }
}

class LogInTest : public TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    // The delay is static, so without the reset in TearDown it would stay at 0 for later tests.
    LogInController::setArrowDelayMs(0);
    // Together the four answers let a login through to its end. A test replaces only the answer it
    // wants to go wrong.
    fake.answer("POST", "/Seguridadweb/getLogin",
                Reply::json(Json{{"success", true},
                                 {"idToken", "token-123"},
                                 {"pKey", "key-456"},
                                 {"usr_id", "ana"},
                                 {"usr_nombre", "Ana"},
                                 {"usr_apellido", "Paz"},
                                 {"ciadefault", "001"},
                                 {"cianomcomp", "Demo"}}));
    fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(Json{{"cia_nomext", "Demo S.A."}}));
    fake.answer("GET", "/Cxcp01/getRegistro", Reply::json(Json{{"par_online", "S"}}));
    fake.answer("GET", "/Cxcp25/getDatosInicio", Reply::json(startData));
  }
  void TearDown() override {
    LogInController::setArrowDelayMs(300);
    TillTest::TearDown();
  }

  // Runs the whole login before returning, so a test can check its effects on the next line.
  bool login(LogInController& controller) { return runTask(controller.login(platform::ProviderContainer::root())); }
  bool loggedIn() { return platform::ProviderContainer::root().read(backend::isLoggedInProvider); }
  // The "replace:" entry also tells that the page took the login page's place and was not put on
  // top of it.
  bool openedDataLoading() const { return navigator->history.contains(QStringLiteral("replace:/SplashScreen2")); }

  // The till code "002" differs from the company "001", so a mix-up of the two shows in the rows.
  // A test that changes this object has to register the answer again.
  Json startData{{"success", true}, {"pvtcodigo", "002"}, {"pvtdescrip", "Caja 2"}, {"vendedor", "V1"},
                 {"supervisor", "S1"}, {"nodocmto", 15},  {"bodega", "01"},        {"impporcentaje", 15},
                 {"tipoprecio", "01"}};
};

TEST_F(LogInTest, LoginWritesRowsRemembersAndOpensTheDataLoadingPage) {
  LogInController controller;
  // The spaces are there on purpose: the request trims both values, while the remembered password
  // keeps its own.
  controller.emailText = QStringLiteral("  ana ");
  controller.passwordText = QStringLiteral(" secreto1 ");
  controller.rememberMe = true;
  ASSERT_TRUE(login(controller));

  // The login id and the password go out trimmed; the till's start data are asked for the session's company.
  const auto logins = fake.requestsTo("/Seguridadweb/getLogin");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].json().at("usr_id"), "ana");
  // What travels is the digest of "secreto1" without the spaces around it, not the password
  // itself.
  EXPECT_EQ(QString::fromStdString(logins[0].json().at("usr_pssd").get<std::string>()),
            backend::AuthService::passwordDigest(QStringLiteral("secreto1")));
  const auto starts = fake.requestsTo("/Cxcp25/getDatosInicio");
  ASSERT_EQ(starts.size(), 1u);
  // The parameter is called "caja" but carries the session's company, "001". The till's code is
  // only known from the answer.
  EXPECT_EQ(starts[0].param("caja"), "001");

  const auto users = database().select(database().usuarios()).get();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].login, QStringLiteral("ana"));
  // The user's till comes from the start data's "002", while the company in the same row stays
  // "001".
  EXPECT_EQ(users[0].caja, QStringLiteral("002"));
  EXPECT_EQ(users[0].empresaId, QStringLiteral("001"));
  const auto tills = database().select(database().cajas()).get();
  ASSERT_EQ(tills.size(), 1u);
  // The document number 15 is stored as text, padded with zeros to nine digits.
  EXPECT_EQ(tills[0].secuencial, QStringLiteral("000000015"));

  EXPECT_TRUE(loggedIn());
  EXPECT_TRUE(openedDataLoading());
  EXPECT_TRUE(controller.arrowForward);

  // Remembered: id trimmed, password as typed, and never in clear in either file.
  const RememberedCredentials remembered = RememberedCredentials::load();
  EXPECT_TRUE(remembered.rememberMe);
  EXPECT_EQ(remembered.loginId, QStringLiteral("ana"));
  EXPECT_EQ(remembered.password, QStringLiteral(" secreto1 "));
  // The credentials are kept in two stores, so both files on disk are searched.
  for (const QString& path : {platform::KeyValueStore::filePath(), platform::PreferencesStore::filePath()}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray content = file.readAll();
    // Finding this key first proves that the file really holds remembered data; otherwise the
    // missing password below would mean nothing.
    EXPECT_TRUE(content.contains("email_shopping")) << path.toStdString();
    EXPECT_FALSE(content.contains("secreto1")) << path.toStdString();
    EXPECT_FALSE(content.contains("token-123")) << path.toStdString();
  }
  // The log must not carry the password either.
  for (const QString& line : home.logLines()) EXPECT_FALSE(line.contains(QStringLiteral("secreto1"))) << line.toStdString();
}

TEST_F(LogInTest, RefusedStartsEndWithoutLoginStateOrNavigation) {
  // A till code of blanks and a missing one count the same: no till is assigned. A refusal without
  // title or text gets the general wording, and the 500 answer comes as a notice because it is a
  // failed call and not a refusal.
  const struct {
    Reply reply;
    const char* dialogTitle;  // nullptr: a notice instead
    const char* text;
  } cases[] = {
      {Reply::json(Json{{"success", false}, {"titulo", "Caja cerrada"}, {"mensaje", "Sin turno"}}), "Caja cerrada", "Sin turno"},
      {Reply::json(Json{{"success", false}}), "Error", "Error desconocido"},
      {Reply::json(Json{{"success", true}, {"pvtcodigo", "  "}}), "Acceso denegado",
       "No se encontró una caja asignada. Contacte al administrador."},
      {Reply::json(Json{{"success", true}}), "Acceso denegado",
       "No se encontró una caja asignada. Contacte al administrador."},
      {Reply::json(Json{{"message", "caído"}}, 500), nullptr, "Error de conexión o autenticación: "},
  };
  for (const auto& c : cases) {
    fake.answer("GET", "/Cxcp25/getDatosInicio", c.reply);
    // The recorders belong to the fixture and live through the whole loop, so each case has to
    // start with them empty.
    prompter->asked.clear();
    notices->shown.clear();
    navigator->history.clear();
    LogInController controller;
    controller.emailText = QStringLiteral("ana");
    controller.passwordText = QStringLiteral("secreto1");
    EXPECT_FALSE(login(controller)) << c.text;
    if (c.dialogTitle) {
      ASSERT_EQ(prompter->asked.size(), 1u) << c.text;
      EXPECT_EQ(prompter->asked[0].title, QString::fromUtf8(c.dialogTitle));
      EXPECT_EQ(prompter->asked[0].message, QString::fromUtf8(c.text));
      EXPECT_EQ(prompter->asked[0].buttons, QStringList{QStringLiteral("OK")});
    } else {
      EXPECT_TRUE(notices->any(QString::fromUtf8(c.text)));
    }
    EXPECT_FALSE(loggedIn());
    EXPECT_FALSE(openedDataLoading());
    EXPECT_FALSE(controller.arrowForward);
    // The user's row is written only once the start data are accepted, so a refused start leaves
    // none behind.
    EXPECT_TRUE(database().select(database().usuarios()).get().empty());
  }
}

TEST_F(LogInTest, InvalidFormAndRefusedCredentialsStopEarly) {
  LogInController controller;
  controller.emailText = QStringLiteral(" ");
  controller.passwordText = QStringLiteral("abc");
  // Both fields are wrong and both errors are set, so the check does not stop at the first.
  // Nothing is sent to the back end.
  EXPECT_FALSE(login(controller));
  EXPECT_TRUE(controller.loginIdError.has_value());
  EXPECT_TRUE(controller.passwordError.has_value());
  EXPECT_TRUE(fake.requests().empty());

  // Now the form is valid but the credentials are refused, so the till's start data must not be
  // asked for.
  fake.answer("POST", "/Seguridadweb/getLogin", Reply::json(Json{{"success", false}, {"mensaje", "Clave errada"}}));
  controller.emailText = QStringLiteral("ana");
  controller.passwordText = QStringLiteral("secreto1");
  EXPECT_FALSE(login(controller));
  EXPECT_FALSE(controller.arrowForward);
  EXPECT_TRUE(fake.requestsTo("/Cxcp25/getDatosInicio").empty());
  EXPECT_FALSE(loggedIn());
}

TEST_F(LogInTest, ASessionTheDiskCannotTakeIsSaidOnceAsTheDisks) {
  VX_NEEDS_FULL_DISK();
  LogInController controller;
  controller.emailText = QStringLiteral("ana");
  controller.passwordText = QStringLiteral("secreto1");
  {
    // The full disk lasts only for this block, so the checks after it run with room again.
    testsupport::FullDisk full(1);
    EXPECT_FALSE(login(controller));
  }
  // Exactly one notice: the failure must not be reported a second time as a connection or login
  // error.
  ASSERT_EQ(notices->shown.size(), 1u);
  EXPECT_EQ(notices->shown[0].title, QStringLiteral("Error"));
  EXPECT_EQ(notices->shown[0].message, backend::SessionNotKept::message());
  EXPECT_FALSE(controller.arrowForward);
  // The back end did accept the credentials, yet the login ends where the session cannot be
  // stored, and no token is left behind.
  EXPECT_TRUE(fake.requestsTo("/Cxcp25/getDatosInicio").empty());
  EXPECT_FALSE(loggedIn());
  EXPECT_FALSE(backend::AuthStorage::getToken().has_value());
}

TEST_F(LogInTest, TillRowThatCannotBeWrittenLetsInOnlyOverAnEarlierRow) {
  // Text where a percentage number belongs makes the till's row impossible to write, although the
  // back end reports success.
  startData["impporcentaje"] = "15%";
  // Registered again because SetUp answered with the start data as they were before the change.
  fake.answer("GET", "/Cxcp25/getDatosInicio", Reply::json(startData));
  LogInController controller;
  controller.emailText = QStringLiteral("ana");
  controller.passwordText = QStringLiteral("secreto1");

  // No till row at all: selling would run at 0 % VAT, so the cashier stays out.
  EXPECT_FALSE(login(controller));
  EXPECT_TRUE(notices->any(QStringLiteral("Error al insertar en cajas: ")));
  EXPECT_TRUE(database().select(database().cajas()).get().empty());
  EXPECT_FALSE(loggedIn());
  EXPECT_FALSE(openedDataLoading());
  EXPECT_FALSE(controller.arrowForward);

  // The row of an earlier login is still there: the login goes on after the notice.
  database().upsert(database().cajas(), backend::StartData::tillRow(QStringLiteral("001"),
                                                                 Json{{"pvtcodigo", "002"}, {"impporcentaje", 15}},
                                                                 QDateTime::currentDateTime()));
  // Emptied so that the notice found below must come from the second login.
  notices->shown.clear();
  // The same start data fail to be written again, but the row with 15 from before is there to sell
  // with, so the login is let through.
  EXPECT_TRUE(login(controller));
  EXPECT_TRUE(notices->any(QStringLiteral("Error al insertar en cajas: ")));
  EXPECT_TRUE(loggedIn());
  EXPECT_TRUE(openedDataLoading());
}

TEST_F(LogInTest, ForgettingClearsBothStores) {
  // Old credentials are in place first, so the test sees them removed and not merely absent.
  RememberedCredentials::persist(true, QStringLiteral("old"), QStringLiteral("oldpass1"));
  LogInController controller;
  controller.emailText = QStringLiteral("ana");
  controller.passwordText = QStringLiteral("secreto1");
  controller.rememberMe = false;
  ASSERT_TRUE(login(controller));
  for (platform::JsonFileStore* store : {&platform::KeyValueStore::instance(), &platform::PreferencesStore::instance()}) {
    // The switch stays behind as an explicit false, while the id and the password are removed
    // altogether.
    EXPECT_EQ(store->read(RememberedCredentials::kRememberKey), Json(false));
    EXPECT_FALSE(store->hasData(RememberedCredentials::kLoginKey));
    EXPECT_FALSE(store->hasData(RememberedCredentials::kPasswordKey));
  }
}

TEST_F(LogInTest, RememberedValuesComeFromEitherStore) {
  // With nothing stored, applying the remembered values leaves the switch off and both texts
  // empty.
  LogInController empty;
  empty.applyRemembered();
  EXPECT_FALSE(empty.rememberMe);
  EXPECT_EQ(empty.emailText, QString());
  EXPECT_EQ(empty.passwordText, QString());

  // Only the preferences store holds them.
  auto& prefs = platform::PreferencesStore::instance();
  prefs.write(RememberedCredentials::kRememberKey, true);
  prefs.write(RememberedCredentials::kLoginKey, "pref-user");
  // The password is written as a secret, unlike the other two values, since only a protected one
  // is taken back.
  prefs.writeSecret(RememberedCredentials::kPasswordKey, QStringLiteral("prefpass"));
  LogInController fromPrefs;
  fromPrefs.applyRemembered();
  EXPECT_TRUE(fromPrefs.rememberMe);
  EXPECT_EQ(fromPrefs.emailText, QStringLiteral("pref-user"));
  EXPECT_EQ(fromPrefs.passwordText, QStringLiteral("prefpass"));

  // The key-value store wins; a password stored in clear there is not taken as protected.
  auto& box = platform::KeyValueStore::instance();
  // A stored false is still a value: it overrides the true in the preferences, so presence decides
  // and not the content.
  box.write(RememberedCredentials::kRememberKey, false);
  box.write(RememberedCredentials::kLoginKey, "box-user");
  box.write(RememberedCredentials::kPasswordKey, "clear-text");
  LogInController fromBox;
  fromBox.applyRemembered();
  EXPECT_FALSE(fromBox.rememberMe);
  EXPECT_EQ(fromBox.emailText, QStringLiteral("box-user"));
  // Each value is looked up on its own. The id comes from the key-value store, while the clear
  // password there is passed over for the protected one in the preferences.
  EXPECT_EQ(fromBox.passwordText, QStringLiteral("prefpass"));
}

// The start could not make the database's folder (a plain file stands where
// it belongs) and registered the in-memory stand-in; later the folder can be
// made (a network or removable folder came back, a permission was fixed).
class StartWithoutDatabaseTest : public LogInTest {
 protected:
  // The order matters: the documents folder has to exist before the blocking file can be created
  // in it, and the file has to be there before the database is registered. The file is only
  // created and closed at once, so that a test can remove it later.
  void SetUp() override {
    LogInTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(home.documents()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    runTask(db::registerAppDatabase());
    ASSERT_TRUE(db::standInRegistered());
  }
  // Undoes what a test may have set for the whole process, the log folder's variable and the
  // data-loading page's pause.
  void TearDown() override {
    qunsetenv("VEXTORA_DEBUG_LOG_DIR");
    till::SplashScreen2Controller::setPauseMs(1000);
    LogInTest::TearDown();
  }
  // A plain file with the very name of the folder that the database needs, which keeps that folder
  // from being made.
  QFile blocker{QDir(home.documents()).filePath(QStringLiteral("vextoradesktop"))};
  // Written with the platform's separators, because the messages are searched for the path in
  // exactly this form.
  const QString path = QDir::toNativeSeparators(QDir(home.documents()).filePath(QStringLiteral("vextoradesktop/app_database.db")));
};

TEST_F(StartWithoutDatabaseTest, LoginAndPinSaySoCountNothingAndARetryLetsTheNextLoginReachTheHome) {
  // The real data-loading page follows a login, as in the till.
  till::SplashScreen2Controller::setPauseMs(10);
  testsupport::setEnvironmentText("VEXTORA_DEBUG_LOG_DIR", home.root());
  // The data-loading page is the real one, so its work runs against the new database. The home is
  // just an empty widget, since only arriving there matters.
  navigator->registerPage(till::routes::dataLoading, [] { return new till::SplashScreen2(); });
  navigator->registerPage(till::routes::fullApp, [] { return new QWidget(); });

  LogInController controller;
  // The controller knows about the missing database as soon as it is made, before any login is
  // tried.
  ASSERT_TRUE(controller.databaseUnavailable.has_value());
  EXPECT_TRUE(controller.databaseUnavailable->startsWith(QStringLiteral("No se pudo abrir la base de datos local en:\n") +
                                                         path + QLatin1Char('\n')))
      << controller.databaseUnavailable->toStdString();

  // The online login says so and asks the back end nothing.
  controller.emailText = QStringLiteral("ana");
  controller.passwordText = QStringLiteral("secreto1");
  EXPECT_FALSE(login(controller));
  EXPECT_TRUE(fake.requestsTo("/Seguridadweb/getLogin").empty());
  EXPECT_TRUE(notices->any(path));
  EXPECT_FALSE(loggedIn());

  // The PIN says so too, opens no dialog and counts no attempt: no lock after more than five.
  notices->shown.clear();
  // Starting at 0 and including the limit makes one attempt more than the lock allows, so any
  // counting would show as a lock.
  for (int i = 0; i <= till::PinLock::kMaxFailures; ++i) {
    // An answer is ready in case the dialog does open. The check after the loop then finds that
    // none was asked for, and the unused answers are cleared.
    texts->answers.push_back(QStringLiteral("1234"));
    runTask(controller.loginOfflinePin());
  }
  EXPECT_TRUE(texts->asked.isEmpty());
  EXPECT_TRUE(notices->any(path));
  EXPECT_FALSE(notices->any(QStringLiteral("PIN incorrecto")));
  EXPECT_FALSE(till::PinLock::instance().lockedUntil().has_value());
  // The store is checked besides the lock itself, as a count kept there would carry over to later
  // attempts.
  EXPECT_FALSE(platform::KeyValueStore::instance().hasData(till::PinLock::kStoreKey));
  texts->answers.clear();

  // A retry while the folder still cannot be made: said again, the stand-in stays.
  notices->shown.clear();
  EXPECT_FALSE(runTask(controller.retryDatabase()));
  EXPECT_TRUE(controller.databaseUnavailable.has_value());
  // The flag has to fall after a failed retry too, or the next one would be taken for a second
  // press.
  EXPECT_FALSE(controller.databaseRetrying);
  EXPECT_TRUE(notices->any(path));
  EXPECT_TRUE(db::standInRegistered());

  // Once it can be made, the retry puts the file's database in the stand-in's place...
  ASSERT_TRUE(blocker.remove());
  // Set up only now, so it counts the signals of the successful retry and not those of the failed
  // one.
  QSignalSpy changes(&controller, &LogInController::changed);
  EXPECT_TRUE(runTask(controller.retryDatabase()));
  EXPECT_FALSE(controller.databaseUnavailable.has_value());
  EXPECT_FALSE(db::standInRegistered());
  EXPECT_GE(changes.count(), 1);
  // The inner path() takes the file's name off, leaving the folder that the blocking file had
  // stood in for.
  EXPECT_TRUE(QFileInfo(QFileInfo(path).path()).isDir());  // the file itself comes with the first statement

  // ... and the next login goes all the way to the home, without a restart.
  EXPECT_TRUE(login(controller));
  EXPECT_TRUE(loggedIn());
  // The page loads its data after login() has returned, so the arrival at the home is waited for,
  // with a generous limit of 60 seconds.
  EXPECT_TRUE(testsupport::waitUntil(
      [&] { return navigator->history.contains(QStringLiteral("replace:/shopping-full-app")); }, 60000));
  // Looked up afresh, because the retry has put another database in the place of the one
  // registered at the start.
  auto& database = platform::ServiceLocator::instance().find<db::AppDatabase>();
  EXPECT_FALSE(database.connection().inMemory());
  const auto users = database.select(database.usuarios()).get();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].login, QStringLiteral("ana"));
}

TEST_F(StartWithoutDatabaseTest, ARetryGoesOnWhenTheLoginPageIsGoneMeanwhile) {
  ASSERT_TRUE(blocker.remove());
  auto controller = std::make_unique<LogInController>();
  auto retrying = controller->retryDatabase();
  // The flag is up as soon as the call returns, before the task has been run to its end. This is
  // what lets the next call see that a retry is under way.
  EXPECT_TRUE(controller->databaseRetrying);
  controller->retryDatabase();  // a second press while it runs changes nothing
  controller.reset();           // the page closes before the folder has been looked up
  // The first retry still succeeds without its controller, so its work must not depend on that
  // object once it has begun to wait.
  EXPECT_TRUE(runTask(std::move(retrying)));
  EXPECT_FALSE(db::standInRegistered());
  // A login page opened afterwards finds the database there.
  LogInController again;
  EXPECT_FALSE(again.databaseUnavailable.has_value());
}

}  // namespace
}  // namespace tilltest
