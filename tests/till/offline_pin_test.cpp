// The offline PIN login: digests in `usuarios.pin` checked off the UI
// thread against the cashier in the login field, the refused PIN, the
// five-key session map and the lock after five wrong PINs.
#include "till_fixture.h"

#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "db/company_parameters.h"
#include "db/pin_digest.h"
#include "platform/key_value_store.h"
#include "till/log_in_controller.h"
#include "till/offline_pin.h"
#include "till/pin_lock.h"

#include "support/full_disk.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tilltest {
namespace {

using till::LogInController;
using till::PinLock;

class OfflinePinTest : public TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    addUser("ana", "Ana", "Paz", "001", db::PinDigest::make(QStringLiteral("1234")));
    addUser("luis", "Luis", "Mora", "002", QString::fromLatin1(db::PinDigest::kPlaceholder));
    addTill("001", "001");
    db::ParametrosCompanion company = db::CompanyParameters::defaultRow(
        QStringLiteral("001"), Json{{"cia_nomext", "Comercial Demo"}}, QStringLiteral("S"), QByteArray(),
        QDateTime::currentDateTime());
    database().upsert(database().parametros(), company);
    backend::AuthStorage::setUserData(Json{{"usr_id", "previo"}, {"ciaruc", "0999"}, {"caja", "009"}});
  }

  // Types `typed` into the PIN dialog (a refused entry, then the next) with
  // `login` in the login field.
  void loginWith(std::initializer_list<std::optional<QString>> typed, const QString& login = QString()) {
    texts->answers.assign(typed.begin(), typed.end());
    LogInController controller;
    controller.emailText = login;
    runTask(controller.loginOfflinePin());
  }
  Json session() { return backend::AuthStorage::getUserData().value_or(Json()); }
  bool openedDataLoading() const { return navigator->history.contains(QStringLiteral("replace:/SplashScreen2")); }
};

TEST_F(OfflinePinTest, MatchingPinStoresTheFiveKeySessionAndOpensDataLoading) {
  loginWith({QStringLiteral("  1234 ")});
  EXPECT_EQ(texts->asked, QStringList{QStringLiteral("Login offline por PIN")});
  const Json expected{{"usr_id", "ana"}, {"usr_nombre", "Ana"}, {"usr_apellido", "Paz"}, {"ciadefault", "001"},
                      {"cianomcomp", "Comercial Demo"}};
  EXPECT_EQ(session(), expected);
  EXPECT_TRUE(openedDataLoading());
  // The offline way in leaves the login state (and so the synchronisation) alone.
  EXPECT_FALSE(platform::ProviderContainer::root().read(backend::isLoggedInProvider));
}

TEST_F(OfflinePinTest, ThePinIsCheckedAgainstTheCashierInTheLoginField) {
  addUser("eva", "Eva", "Luna", "002", db::PinDigest::make(QStringLiteral("1234")));  // shares Ana's PIN
  addUser("leo", "Leo", "Sol", "001", db::PinDigest::make(QStringLiteral("5555")));
  addUser("sin", "Sin", "Caja", "003", db::PinDigest::make(QStringLiteral("7777")));  // no till row
  addTill("002", "001");
  const struct {
    const char* login;
    const char* pin;
    const char* user;    // nullptr: nobody gets in
    const char* notice;  // part of the notice shown, or nullptr
  } cases[] = {
      {"ana", "1234", "ana", nullptr},
      {"eva", "1234", "eva", nullptr},      // a shared PIN with the login given names its cashier
      {"  ana ", "1234", "ana", nullptr},   // the field is trimmed
      {"leo", "1234", nullptr, "PIN incorrecto"},  // another cashier's PIN
      {"nadie", "1234", nullptr, "PIN incorrecto"},
      {"luis", "73591", nullptr, "PIN incorrecto"},  // the no-PIN placeholder itself
      {"", "5555", "leo", nullptr},         // empty field: every cashier is tried
      {"", "1234", nullptr, "PIN incorrecto"},  // a PIN of two cashiers names nobody
      {"sin", "7777", nullptr, "Sin los datos de la caja"},  // selling would run at 0 % VAT
  };
  for (const auto& c : cases) {
    const Json before = session();
    notices->shown.clear();
    navigator->history.clear();
    loginWith({QString::fromLatin1(c.pin)}, QString::fromLatin1(c.login));
    if (c.user) {
      EXPECT_EQ(session().value("usr_id", ""), c.user) << c.login << " " << c.pin;
      EXPECT_TRUE(openedDataLoading()) << c.login << " " << c.pin;
    } else {
      EXPECT_EQ(session(), before) << c.login << " " << c.pin;
      EXPECT_FALSE(openedDataLoading()) << c.login << " " << c.pin;
    }
    if (c.notice) {
      EXPECT_TRUE(notices->any(QString::fromUtf8(c.notice))) << c.login << " " << c.pin;
    }
    PinLock::instance().recordSuccess();
  }
}

TEST_F(OfflinePinTest, CancelledOrEmptyEntriesChangeNothing) {
  const Json before = session();
  for (const std::optional<QString>& typed : {std::optional<QString>(), std::optional<QString>(QStringLiteral("  "))}) {
    loginWith({typed});
    EXPECT_TRUE(notices->shown.empty());
    EXPECT_EQ(session(), before);
    EXPECT_FALSE(openedDataLoading());
  }
}

TEST_F(OfflinePinTest, RefusedPinKeepsTheDialogOpen) {
  addUser("eva", "Eva", "Luna", "001", db::PinDigest::make(QStringLiteral("4826")));
  loginWith({QStringLiteral(" 4826 "), std::nullopt});
  EXPECT_EQ(texts->refusals, QStringList{QStringLiteral("El PIN no puede ser \"4826\"")});
  EXPECT_FALSE(openedDataLoading());

  texts->refusals.clear();
  loginWith({QStringLiteral("4826"), QStringLiteral("1234")});
  EXPECT_EQ(texts->refusals.size(), 1);
  EXPECT_EQ(session().value("usr_id", ""), "ana");
}

TEST_F(OfflinePinTest, MissingCompanyRowGivesAnEmptyName) {
  addUser("eva", "Eva", "Luna", "777", db::PinDigest::make(QStringLiteral("5555")));
  addTill("777", "001");
  loginWith({QStringLiteral("5555")});
  EXPECT_EQ(session().value("cianomcomp", "x"), "");
  EXPECT_EQ(session().value("ciadefault", ""), "777");
}

TEST_F(OfflinePinTest, DigestsAreCheckedWhileTheWindowKeepsRunning) {
  LogInController controller;
  texts->answers = {QStringLiteral("1234")};
  auto task = controller.loginOfflinePin();
  // The check runs on a worker: the step is still waiting for it here, and the page shows it.
  EXPECT_FALSE(task.isReady());
  EXPECT_TRUE(controller.pinChecking);
  runTask(std::move(task));
  EXPECT_FALSE(controller.pinChecking);
  EXPECT_TRUE(openedDataLoading());
}

TEST_F(OfflinePinTest, FiveWrongPinsLockThePinLoginAcrossARestart) {
  // A clock of our own: the wall clock and the run's monotonic clock.
  QDateTime wall = QDateTime::currentDateTime();
  qint64 elapsed = 0;
  auto clock = [&] { return PinLock::Clock{[&] { return wall; }, [&] { return elapsed; }}; };
  PinLock::restart(clock());

  for (int i = 1; i <= 4; ++i) {
    notices->shown.clear();
    loginWith({QStringLiteral("0000")}, QStringLiteral("ana"));
    EXPECT_TRUE(notices->any(QStringLiteral("PIN incorrecto"))) << i;
  }
  notices->shown.clear();
  loginWith({QStringLiteral("0000")}, QStringLiteral("ana"));
  const QString until = wall.addSecs(60).toString(QStringLiteral("HH:mm:ss"));
  EXPECT_TRUE(notices->any(QStringLiteral("bloqueado hasta las ") + until));

  // Locked: no dialog, the right PIN does not get in, and the page says until when.
  texts->asked.clear();
  loginWith({QStringLiteral("1234")}, QStringLiteral("ana"));
  EXPECT_TRUE(texts->asked.isEmpty());
  EXPECT_FALSE(openedDataLoading());
  LogInController page;
  ASSERT_TRUE(page.pinLockMessage().has_value());
  EXPECT_TRUE(page.pinLockMessage()->contains(until));

  // Putting the wall clock forward does not end the lock in this run.
  wall = wall.addSecs(120);
  loginWith({QStringLiteral("1234")}, QStringLiteral("ana"));
  EXPECT_FALSE(openedDataLoading());

  // A restart keeps the lock; with the clock put back it lasts at most 60 s from now.
  wall = wall.addSecs(-3600);
  elapsed = 0;
  platform::KeyValueStore::start();
  PinLock::restart(clock());
  const auto lockedUntil = PinLock::instance().lockedUntil();
  ASSERT_TRUE(lockedUntil.has_value());
  EXPECT_LE(wall.msecsTo(*lockedUntil), PinLock::kLockMs);
  loginWith({QStringLiteral("1234")}, QStringLiteral("ana"));
  EXPECT_FALSE(openedDataLoading());

  // Once the 60 s have passed the right PIN gets in, and the count starts again.
  elapsed += PinLock::kLockMs;
  wall = wall.addMSecs(PinLock::kLockMs);
  loginWith({QStringLiteral("1234")}, QStringLiteral("ana"));
  EXPECT_TRUE(openedDataLoading());
  EXPECT_FALSE(PinLock::instance().lockedUntil().has_value());
  EXPECT_FALSE(platform::KeyValueStore::instance().hasData(PinLock::kStoreKey));
}

TEST_F(OfflinePinTest, ALockTheDiskCannotTakeHoldsForTheRunAndIsWrittenAtTheNextAttempt) {
  VX_NEEDS_FULL_DISK();
  QDateTime wall = QDateTime::currentDateTime();
  qint64 elapsed = 0;
  auto clock = [&] { return PinLock::Clock{[&] { return wall; }, [&] { return elapsed; }}; };
  PinLock::restart(clock());
  {
    testsupport::FullDisk full(1);
    for (int i = 1; i <= PinLock::kMaxFailures; ++i) loginWith({QStringLiteral("0000")}, QStringLiteral("ana"));
    EXPECT_TRUE(notices->any(QStringLiteral("bloqueado hasta las ")));
    EXPECT_TRUE(home.logged(QStringLiteral("el bloqueo del PIN no se pudo guardar en este equipo")));
    // Held for the run all the same: the right PIN does not get in.
    loginWith({QStringLiteral("1234")}, QStringLiteral("ana"));
    EXPECT_FALSE(openedDataLoading());
  }
  // With room again the next attempt writes the lock, so a restart finds it.
  loginWith({QStringLiteral("1234")}, QStringLiteral("ana"));
  EXPECT_FALSE(openedDataLoading());
  elapsed = 0;
  platform::KeyValueStore::start();
  PinLock::restart(clock());
  EXPECT_TRUE(PinLock::instance().lockedUntil().has_value());
  loginWith({QStringLiteral("1234")}, QStringLiteral("ana"));
  EXPECT_FALSE(openedDataLoading());
}

TEST_F(OfflinePinTest, ASessionTheDiskCannotTakeIsNotOpenedAndIsSaidSo) {
  VX_NEEDS_FULL_DISK();
  const Json before = session();
  {
    testsupport::FullDisk full(1);
    loginWith({QStringLiteral("1234")}, QStringLiteral("ana"));
  }
  EXPECT_TRUE(notices->any(backend::SessionNotKept::message()));
  EXPECT_FALSE(openedDataLoading());
  // The session of before, in this run and after a restart.
  EXPECT_EQ(session(), before);
  platform::KeyValueStore::start();
  EXPECT_EQ(session(), before);
}

TEST_F(OfflinePinTest, APinOfSeveralCashiersIsAnsweredAndCountedAsAWrongOne) {
  // Ana's PIN is Eva's too: with the login field empty it fits two rows.
  addUser("eva", "Eva", "Luna", "001", db::PinDigest::make(QStringLiteral("1234")));
  const Json before = session();
  // What the page shows after a PIN typed with the login field empty.
  auto answerTo = [&](const QString& pin) {
    notices->shown.clear();
    texts->answers = {pin};
    LogInController controller;
    runTask(controller.loginOfflinePin());
    QStringList seen;
    for (const platform::Notice& n : notices->shown) seen << n.title + QLatin1Char('|') + n.message;
    seen << controller.loginIdError.value_or(QStringLiteral("<no field message>"));
    return seen;
  };
  const QStringList wrong = answerTo(QStringLiteral("9999"));
  // Nothing tells a guesser that the shared PIN is a real one; the page asks for the login.
  EXPECT_EQ(answerTo(QStringLiteral("1234")), wrong);
  EXPECT_TRUE(wrong.join(' ').contains(QStringLiteral("PIN incorrecto"))) << wrong.join(' ').toStdString();
  EXPECT_EQ(wrong.back(), LogInController::validateLoginId(QString()).value());
  EXPECT_EQ(session(), before);
  EXPECT_FALSE(openedDataLoading());

  // Each one counts: three more shared-PIN attempts make five, and the PIN login locks.
  for (int i = 0; i < 3; ++i) answerTo(QStringLiteral("1234"));
  EXPECT_TRUE(PinLock::instance().lockedUntil().has_value());
}

TEST_F(OfflinePinTest, APageClosedWhileThePinIsCheckedStillCountsTheWrongPin) {
  for (int i = 1; i <= PinLock::kMaxFailures; ++i) {
    auto controller = std::make_unique<LogInController>();
    controller->emailText = QStringLiteral("ana");
    texts->answers = {QStringLiteral("0000")};
    auto task = controller->loginOfflinePin();
    ASSERT_TRUE(controller->pinChecking);
    controller.reset();  // the cashier leaves the page before the answer
    runTask(std::move(task));
  }
  EXPECT_TRUE(PinLock::instance().lockedUntil().has_value());
  EXPECT_FALSE(openedDataLoading());
}

TEST_F(OfflinePinTest, ADatabaseErrorIsShownAsOneAndIsNotAWrongPin) {
  // Each case breaks a later step than the one before it stays broken for.
  const struct {
    const char* what;
    std::function<void()> breakIt;
    const char* login;
  } cases[] = {
      {"the company's name cannot be read", [&] { database().rawExecute(QStringLiteral("DROP TABLE parametros")); },
       "ana"},
      {"the cashiers cannot be read", [&] { database().rawExecute(QStringLiteral("DROP TABLE usuarios")); }, ""},
      {"no database", [&] { platform::ServiceLocator::instance().remove<db::AppDatabase>({}, true); }, "ana"},
  };
  const Json before = session();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.breakIt();
    // More attempts than a lock needs: none of them counts.
    for (int i = 0; i < PinLock::kMaxFailures; ++i) {
      notices->shown.clear();
      loginWith({QStringLiteral("1234")}, QString::fromLatin1(c.login));
      ASSERT_EQ(notices->shown.size(), 1u);
      EXPECT_EQ(notices->shown.front().title, QStringLiteral("Error"));
      EXPECT_TRUE(notices->shown.front().message.startsWith(QStringLiteral("No se pudo"))) <<
          notices->shown.front().message.toStdString();
      EXPECT_FALSE(notices->any(QStringLiteral("PIN incorrecto")));
    }
    EXPECT_FALSE(PinLock::instance().lockedUntil().has_value());
    EXPECT_FALSE(platform::KeyValueStore::instance().hasData(PinLock::kStoreKey));
    EXPECT_EQ(session(), before);
    EXPECT_FALSE(openedDataLoading());
  }
}

TEST(OfflinePinEntry, TrimsAndRefusesOneValue) {
  QString text = QStringLiteral(" 4826 ");
  EXPECT_EQ(till::OfflinePin::checkEntry(text), QStringLiteral("El PIN no puede ser \"4826\""));
  text = QStringLiteral(" 1234\t");
  EXPECT_FALSE(till::OfflinePin::checkEntry(text).has_value());
  EXPECT_EQ(text, QStringLiteral("1234"));
}

}  // namespace
}  // namespace tilltest
