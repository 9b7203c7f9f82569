// The login page driven through its widgets.
#include "till_fixture.h"

#include "platform/service_locator.h"
#include "till/log_in_controller.h"
#include "till/log_in_screen.h"
#include "till/pin_lock.h"
#include "till/remembered_credentials.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace tilltest {
namespace {

using till::LogInController;
using till::LogInScreen;

// Drives the login page through its widgets, looked up by object name, and checks both what they
// show and what the page's controller holds. A test first puts stored credentials, PIN failures or
// a blocked database folder in place, then calls open(), because the page reads such state as it
// comes up. Results that may arrive later are awaited with waitUntil before they are checked.
class LogInScreenTest : public TillTest {
 protected:
  // Matches on both object name and type, so a widget of another class under the right name also
  // gives nullptr. A miss only records a failure and the test runs on, so a caller that
  // dereferences the result unchecked would crash.
  template <class T>
  T* find(const char* name) {
    T* widget = screen->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void open() {
    screen = std::make_unique<LogInScreen>();
    screen->resize(480, 800);
    screen->show();
    // The condition is never true, so this waits out its whole time on purpose; the result is
    // dropped because no single sign marks the end of loading.
    testsupport::waitUntil([] { return false; }, 30);  // the remembered values arrive
  }
  // Null until open() runs. Held by pointer so that a test can destroy the page early and look at
  // what is left behind.
  std::unique_ptr<LogInScreen> screen;
};

TEST_F(LogInScreenTest, EveryActionableWidgetIsNamedAndRegisteredWhileOpen) {
  open();
  for (const char* name : {"loginIdField", "passwordField", "showPasswordButton", "rememberMeCheck", "loginButton",
                           "pinLoginButton"}) {
    QWidget* widget = find<QWidget>(name);
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(widget->accessibleName().isEmpty()) << name;
  }
  auto& locator = platform::ServiceLocator::instance();
  // Compares addresses: the locator must hand out this page's own controller, not a second
  // instance.
  EXPECT_EQ(locator.tryFind<LogInController>(QString::fromLatin1(LogInController::kTag)), &screen->controller());
  screen.reset();
  EXPECT_EQ(locator.tryFind<LogInController>(QString::fromLatin1(LogInController::kTag)), nullptr);
}

TEST_F(LogInScreenTest, EmptyFormShowsBothMessagesAndContactsNobody) {
  open();
  QTest::mouseClick(find<QWidget>("loginButton"), Qt::LeftButton);
  ASSERT_TRUE(testsupport::waitUntil([&] { return find<QLabel>("passwordError")->isVisible(); }));
  EXPECT_EQ(find<QLabel>("loginIdError")->text(), QStringLiteral("Por favor ingresa tu correo electrónico o ID"));
  EXPECT_EQ(find<QLabel>("passwordError")->text(), QStringLiteral("Ingrese su contraseña"));
  EXPECT_TRUE(fake.requests().empty());

  QTest::keyClicks(find<QLineEdit>("loginIdField"), QStringLiteral("ana"));
  QTest::keyClicks(find<QLineEdit>("passwordField"), QStringLiteral("abc"));
  QTest::mouseClick(find<QWidget>("loginButton"), Qt::LeftButton);
  // The password message is already visible from the first click, so the wait watches the login
  // message disappear instead. "abc" has 3 characters, under the minimum of 6, so the password
  // text changes from the missing one to the length one.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !find<QLabel>("loginIdError")->isVisible(); }));
  EXPECT_EQ(find<QLabel>("passwordError")->text(), QStringLiteral("La contraseña debe ser entre 6 y 100 caracteres"));
}

TEST_F(LogInScreenTest, EyeFlipsThePasswordAndTheCheckboxSetsTheFlag) {
  open();
  auto* password = find<QLineEdit>("passwordField");
  auto* eye = find<QToolButton>("showPasswordButton");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  QTest::mouseClick(eye, Qt::LeftButton);
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  // The button's name tells what the next press does, so it reads "hide" while the password is
  // shown.
  EXPECT_EQ(eye->accessibleName(), QStringLiteral("Ocultar contraseña"));
  QTest::mouseClick(eye, Qt::LeftButton);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);

  find<QCheckBox>("rememberMeCheck")->click();
  EXPECT_TRUE(screen->controller().rememberMe);
  // Nothing is stored until an online login succeeds.
  EXPECT_FALSE(till::RememberedCredentials::load().rememberMe);
}

TEST_F(LogInScreenTest, RememberedLoginFillsTheFields) {
  // Has to be stored before open(), since the page picks up the remembered values when it starts.
  till::RememberedCredentials::persist(true, QStringLiteral("ana"), QStringLiteral("secreto1"));
  open();
  EXPECT_EQ(find<QLineEdit>("loginIdField")->text(), QStringLiteral("ana"));
  EXPECT_EQ(find<QLineEdit>("passwordField")->text(), QStringLiteral("secreto1"));
  EXPECT_TRUE(find<QCheckBox>("rememberMeCheck")->isChecked());
}

TEST_F(LogInScreenTest, ARememberedPasswordIsNeverShownInClear) {
  till::RememberedCredentials::persist(true, QStringLiteral("ana"), QStringLiteral("secreto1"));
  open();
  auto* password = find<QLineEdit>("passwordField");
  auto* eye = find<QToolButton>("showPasswordButton");
  // Stops here if the password was not filled in; a masked empty field would prove nothing about a
  // remembered one.
  ASSERT_EQ(password->text(), QStringLiteral("secreto1"));
  QTest::mouseClick(eye, Qt::LeftButton);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  // Typing over it does not free it either: only what is typed into an emptied field is shown.
  QTest::keyClicks(password, QStringLiteral("x"));
  // The field still holds the remembered text with the "x" added, so revealing it would give the
  // stored password away.
  QTest::mouseClick(eye, Qt::LeftButton);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);

  // Selecting everything and pressing Backspace empties the field, which is what ends the
  // protection; the text typed next is the cashier's own.
  password->selectAll();
  QTest::keyClick(password, Qt::Key_Backspace);
  QTest::keyClicks(password, QStringLiteral("nueva12"));
  // The eye was pressed twice while the password stayed masked, so the test does not assume which
  // state it was left in. An unconditional click could switch showing off again.
  if (!screen->showPassword()) QTest::mouseClick(eye, Qt::LeftButton);
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(screen->controller().passwordText, QStringLiteral("nueva12"));
}

TEST_F(LogInScreenTest, ALockedPinLoginSaysUntilWhen) {
  // Failures go straight into the shared PinLock, before the page exists, so it comes up already
  // locked.
  for (int i = 0; i < till::PinLock::kMaxFailures; ++i) till::PinLock::instance().recordFailure();
  open();
  auto* message = find<QLabel>("pinLockMessage");
  EXPECT_TRUE(message->isVisible());
  EXPECT_TRUE(message->text().contains(QStringLiteral("bloqueado hasta las "))) << message->text().toStdString();
  find<QPushButton>("pinLoginButton")->click();
  EXPECT_TRUE(texts->asked.isEmpty());  // no PIN dialog while locked
}

TEST_F(LogInScreenTest, PinButtonOpensThePinPrompt) {
  open();
  // An empty optional stands for a cancelled dialog, so the login ends right after the prompt has
  // been asked.
  texts->answers = {std::nullopt};
  find<QPushButton>("pinLoginButton")->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !texts->asked.isEmpty(); }));
  EXPECT_EQ(texts->asked.front(), QStringLiteral("Login offline por PIN"));
}

TEST_F(LogInScreenTest, WithoutItsDatabaseThePageSaysWhereAndItsRetryOpensIt) {
  // The start could not make the database's folder: a plain file is in its place.
  ASSERT_TRUE(QDir().mkpath(home.documents()));
  // The file takes the name the database folder needs, so creating that folder fails until the
  // file is removed.
  QFile blocker(QDir(home.documents()).filePath(QStringLiteral("vextoradesktop")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  runTask(db::registerAppDatabase());
  open();
  auto* notice = find<QWidget>("logInDatabaseNotice");
  auto* message = find<QLabel>("logInDatabaseMessage");
  auto* retry = find<QAbstractButton>("logInDatabaseRetry");
  ASSERT_TRUE(notice && message && retry);
  EXPECT_TRUE(notice->isVisible());
  const QString path = QDir::toNativeSeparators(QDir(home.documents()).filePath(QStringLiteral("vextoradesktop/app_database.db")));
  EXPECT_TRUE(message->text().contains(path)) << message->text().toStdString();
  EXPECT_EQ(message->accessibleName(), message->text());
  EXPECT_EQ(retry->accessibleName(), QStringLiteral("Reintentar"));

  // Still blocked: the notice stays, and the button can be pressed again.
  QTest::mouseClick(retry, Qt::LeftButton);
  // The notice was visible before the press, so its visibility cannot tell that the retry has
  // ended; the controller's flag can.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->controller().databaseRetrying; }));
  EXPECT_TRUE(notice->isVisible());
  EXPECT_TRUE(retry->isEnabled());

  ASSERT_TRUE(blocker.remove());
  QTest::mouseClick(retry, Qt::LeftButton);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !notice->isVisible(); }));
  EXPECT_FALSE(db::standInRegistered());
}

}  // namespace
}  // namespace tilltest
