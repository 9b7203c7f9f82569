// The way from the welcome page to the tab shell: the login page opening,
// the data-loading step with its trace, and the shell's tabs.
#include "till_fixture.h"

#include "till/full_app.h"
#include "till/full_app_controller.h"
#include "till/session_data_loader.h"
#include "till/splash_controller.h"
#include "till/splash_screen.h"
#include "till/splash_screen2.h"
#include "till/splash_screen2_controller.h"
#include "ui/swipe_pages.h"

#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "backend/sync/sync_providers.h"
#include "ui/my_text.h"

#include "support/environment_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tilltest {
namespace {

using till::FullAppController;
using till::SplashScreen2Controller;

// These tests follow a session from the welcome page through data loading to the tab shell. The
// loading step runs either directly, through run(), or inside a SplashScreen2 page that starts it
// once its database is open. Its outcome is read from two places: the trace file in the temporary
// home and the history of the fake navigator. A FakeLoader put in the service locator supplies the
// counts or a failure. The last tests drive the shell's tabs with signals, clicks and hand-made
// mouse events.
class FakeLoader : public till::SessionDataLoader {
 public:
  QCoro::Task<int> loadProducts(db::AppDatabase&) override { co_return products; }
  QCoro::Task<int> loadCategories(db::AppDatabase&) override {
    // Thrown inside a coroutine, the error is kept in the task and comes out where the loading
    // step awaits it, as a failed read would.
    if (failCategories) throw std::runtime_error("tabla dañada");
    co_return 3;
  }
  QCoro::Task<int> loadCart(db::AppDatabase&) override { co_return 2; }
  int products = 40;
  // Tests keep their own pointer to the loader and flip this between runs, to go from failure to
  // success or back.
  bool failCategories = false;
};

// Shared ground for the loading step: a short pause, a trace folder of its own and an empty page
// standing for the shell.
class DataLoadingTest : public TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    // The pause is static and outlives the test, so TearDown() puts it back to 1000.
    SplashScreen2Controller::setPauseMs(10);
    // Sends the trace to the temporary home, where trace() reads it.
    testsupport::setEnvironmentText("VEXTORA_DEBUG_LOG_DIR", home.root());
    // The route needs a page for the step to open; an empty widget will do, because the tests look
    // at the history.
    navigator->registerPage(till::routes::fullApp, [] { return new QWidget(); });
  }
  void TearDown() override {
    // The variable belongs to the whole process and would otherwise point later tests at this
    // test's folder.
    qunsetenv("VEXTORA_DEBUG_LOG_DIR");
    SplashScreen2Controller::setPauseMs(1000);
    TillTest::TearDown();
  }
  bool run() {
    // The fixture owns the database, so the shared pointer has a deleter that does nothing. With
    // the default one, the end of run() would delete an object that is still in use.
    SplashScreen2Controller controller(std::shared_ptr<db::AppDatabase>(&database(), [](db::AppDatabase*) {}));
    return runTask(controller.goToFullApp());
  }
  // Reads the file afresh at each call, so it shows what has been written so far. A file that
  // cannot be opened reads as empty text.
  QString trace() const {
    QFile file(QDir(home.root()).filePath(QStringLiteral("splash2_debug.log")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
  }
  // Looks for this exact entry anywhere in the history, so a test that runs the step twice has to
  // clear the history in between.
  bool openedShell() const { return navigator->history.contains(QStringLiteral("replace:/shopping-full-app")); }
  // A data-loading page on top, as a login opens it.
  till::SplashScreen2* openPage() {
    auto* page = new till::SplashScreen2();
    navigator->replace(page, till::routes::dataLoading);
    return page;
  }
  // isVisibleTo() tells whether the widget would show if the page did, so the page need not be on
  // the screen. A widget that does not exist counts as not shown.
  static bool shows(QWidget* page, const char* name) {
    auto* widget = page->findChild<QWidget*>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(page);
  }
};

// With no loader registered each count is traced as 0, and the step goes on to the shell instead
// of failing.
TEST_F(DataLoadingTest, WithoutReadersCountsZeroAndStillOpensTheShell) {
  EXPECT_TRUE(run());
  const QString log = trace();
  for (const char* line : {"[SPLASH2] goToFullApp: inicio", "[SPLASH2] products cargados: 0",
                           "[SPLASH2] categories cargadas: 0", "[SPLASH2] carts cargados: 0",
                           "[SPLASH2] navegando a FullApp"}) {
    EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
  }
  EXPECT_TRUE(openedShell());
}

TEST_F(DataLoadingTest, CountsOfTheReadersAndAFailedRead) {
  auto loader = std::make_shared<FakeLoader>();
  // The step finds the loader by its type in the locator, so it must be there before run().
  platform::ServiceLocator::instance().put<till::SessionDataLoader>(loader, {.permanent = true});
  EXPECT_TRUE(run());
  EXPECT_TRUE(trace().contains(QStringLiteral("products cargados: 40")));
  EXPECT_TRUE(trace().contains(QStringLiteral("categories cargadas: 3")));
  EXPECT_TRUE(trace().contains(QStringLiteral("carts cargados: 2")));

  // The first run left its entry for the shell, which would make the last check of this test fail.
  navigator->history.clear();
  loader->failCategories = true;
  // The loader's exception does not leave goToFullApp(): it is turned into a false result and one
  // ERROR line, and the shell is not opened.
  EXPECT_FALSE(run());
  EXPECT_TRUE(trace().contains(QStringLiteral("[SPLASH2] ERROR goToFullApp: tabla dañada")));
  EXPECT_FALSE(trace().contains(QStringLiteral("\n\n")));  // every line is one line of the trace
  EXPECT_FALSE(openedShell());
}

TEST_F(DataLoadingTest, MissingLogFolderAndAShellAlreadyShown) {
  // Replaces the folder set in SetUp() with one that does not exist. Losing the trace must not
  // stop the step, and the folder must not be created for it either.
  testsupport::setEnvironmentText("VEXTORA_DEBUG_LOG_DIR", QDir(home.root()).filePath(QStringLiteral("no/such/folder")));
  EXPECT_TRUE(run());
  EXPECT_TRUE(openedShell());
  EXPECT_FALSE(QDir(home.root()).exists(QStringLiteral("no")));

  // The shell on top already: nothing more is opened.
  navigator->history.clear();
  // The step still reports success, as the place it leads to is already reached.
  EXPECT_TRUE(run());
  EXPECT_TRUE(navigator->history.isEmpty());
}

TEST_F(DataLoadingTest, ThePageGreetsTheUserAndRunsTheStepOnceTheDatabaseIsThere) {
  // Stored before the page is built, because the greeting is checked as soon as the page is on the
  // navigator.
  backend::AuthStorage::setUserData(Json{{"usr_nombre", "Ana"}, {"usr_apellido", "Paz"}});
  auto* page = new till::SplashScreen2();
  navigator->replace(page, till::routes::dataLoading);
  auto* greeting = page->findChild<QLabel*>(QStringLiteral("dataLoadingGreeting"));
  ASSERT_NE(greeting, nullptr);
  EXPECT_EQ(greeting->text(), QStringLiteral("Hola! Ana Paz,"));
  // Nobody calls the step here; the page does it by itself once its database is ready.
  ASSERT_TRUE(testsupport::waitUntil([&] { return openedShell(); }));
  EXPECT_TRUE(trace().contains(QStringLiteral("[SPLASH2VIEW]")));
  EXPECT_TRUE(trace().contains(QStringLiteral("[SPLASH2] navegando a FullApp")));
}

// The view is built first without data, then with it, and only then looks at whether the
// controller was registered. indexOf() gives -1 for a missing line; with the first position known
// to be 0 or more, a missing second line fails the comparison too.
TEST_F(DataLoadingTest, TheViewTraceTellsWhatTheBuildHad) {
  auto* page = new till::SplashScreen2();
  navigator->replace(page, till::routes::dataLoading);
  ASSERT_TRUE(testsupport::waitUntil([&] { return openedShell(); }));
  const QString log = trace();
  const qsizetype before = log.indexOf(QStringLiteral("[SPLASH2VIEW] build hasData=false hasError=false error=null"));
  const qsizetype after = log.indexOf(QStringLiteral("[SPLASH2VIEW] build hasData=true hasError=false error=null"));
  const qsizetype registered = log.indexOf(QStringLiteral("[SPLASH2VIEW] ya registrado=false"));
  ASSERT_GE(before, 0);
  EXPECT_GT(after, before);
  EXPECT_GT(registered, after);
}

// After a failed load the page swaps its spinner for the error text and two ways out, a retry and
// the way back to the login.
TEST_F(DataLoadingTest, AFailedLoadOffersARetryAndTheWayBackToTheLogin) {
  auto loader = std::make_shared<FakeLoader>();
  loader->failCategories = true;
  platform::ServiceLocator::instance().put<till::SessionDataLoader>(loader, {.permanent = true});
  auto* page = openPage();
  auto visible = [&](const char* name) { return shows(page, name); };
  ASSERT_TRUE(testsupport::waitUntil([&] { return visible("dataLoadingRetry"); }));
  EXPECT_FALSE(visible("dataLoadingSpinner"));
  auto* error = page->findChild<QLabel*>(QStringLiteral("dataLoadingError"));
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->text().contains(QStringLiteral("tabla dañada")));
  EXPECT_FALSE(openedShell());

  // "Reintentar" runs the step again, which now opens the shell.
  loader->failCategories = false;
  // The shell had not been opened before this press, so an entry for it can come only from the
  // retry.
  QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("dataLoadingRetry")), Qt::LeftButton);
  ASSERT_TRUE(testsupport::waitUntil([&] { return openedShell(); }));

  // The other way out: the welcome page with the login on it.
  loader->failCategories = true;
  navigator->registerPage(till::routes::welcome, [] { return new QWidget(); });
  navigator->registerPage(till::routes::login, [] { return new QWidget(); });
  // The first page has already gone on to the shell, so a new one is needed to fail again.
  auto* again = new till::SplashScreen2();
  navigator->replace(again, till::routes::dataLoading);
  ASSERT_TRUE(testsupport::waitUntil([&] {
    auto* back = again->findChild<QWidget*>(QStringLiteral("dataLoadingBackToLogin"));
    return back && back->isVisibleTo(again);
  }));
  navigator->history.clear();
  QTest::mouseClick(again->findChild<QAbstractButton*>(QStringLiteral("dataLoadingBackToLogin")), Qt::LeftButton);
  // The order matters: the welcome page replaces everything, then the login is pushed over it, so
  // closing the login leads to the welcome page. The history is compared right after the click, so
  // both moves must happen within it.
  EXPECT_EQ(navigator->history, (QStringList{QStringLiteral("replaceAll:splash"), QStringLiteral("push:/LogInScreen")}));
}

TEST_F(DataLoadingTest, ADatabaseThatCannotOpenOffersARetryThatOpensItAgain) {
  // A plain file where the database's folder belongs: the folder cannot be made.
  ASSERT_TRUE(QDir().mkpath(home.documents()));
  // Opening for writing creates the file, and it stays on the disk after close().
  QFile blocker(QDir(home.documents()).filePath(QStringLiteral("vextoradesktop")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  auto* page = openPage();
  auto visible = [&](const char* name) { return shows(page, name); };
  ASSERT_TRUE(testsupport::waitUntil([&] { return visible("dataLoadingRetry"); }));
  EXPECT_TRUE(visible("dataLoadingBackToLogin"));
  EXPECT_FALSE(visible("dataLoadingSpinner"));
  auto* error = page->findChild<QLabel*>(QStringLiteral("dataLoadingError"));
  ASSERT_NE(error, nullptr);
  // Only the beginning is compared, since the rest carries the cause of the failure.
  EXPECT_TRUE(error->text().startsWith(QStringLiteral("No se pudo abrir la base de datos: "))) << error->text().toStdString();
  EXPECT_TRUE(trace().contains(QStringLiteral("[SPLASH2VIEW] build hasData=false hasError=true")));

  // Still blocked: "Reintentar" tries again and says so again.
  home.clearLog();
  QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("dataLoadingRetry")), Qt::LeftButton);
  ASSERT_TRUE(testsupport::waitUntil([&] { return home.logged(QStringLiteral("Cannot create the folder")); }));
  // The button was also visible before the press, so this wait means something only after the new
  // log entry has shown that a second attempt took place.
  ASSERT_TRUE(testsupport::waitUntil([&] { return visible("dataLoadingRetry"); }));
  EXPECT_FALSE(openedShell());

  // Once the folder can be made, "Reintentar" opens the database and the step goes on to the shell.
  ASSERT_TRUE(blocker.remove());
  QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("dataLoadingRetry")), Qt::LeftButton);
  ASSERT_TRUE(testsupport::waitUntil([&] { return openedShell(); }));
  // The folder now stands where the plain file was, so the retry really opened the database anew
  // and did not reuse the earlier failure.
  EXPECT_TRUE(QDir(home.documents()).exists(QStringLiteral("vextoradesktop")));
}

// Leaving for the login must undo the whole session: the token, the user data, the logged-in state
// and the background synchronisation.
TEST_F(DataLoadingTest, TheWayBackToTheLoginLogsOut) {
  backend::AuthStorage::setToken(QStringLiteral("tok"));
  backend::AuthStorage::setUserData(Json{{"usr_id", "ana"}, {"usr_nombre", "Ana"}, {"ciadefault", "001"}});
  auto& container = platform::ProviderContainer::root();
  container.setState(backend::isLoggedInProvider, true);
  auto loader = std::make_shared<FakeLoader>();
  // The failure keeps the page from going on to the shell and brings up the button for the way
  // back.
  loader->failCategories = true;
  platform::ServiceLocator::instance().put<till::SessionDataLoader>(loader, {.permanent = true});
  navigator->registerPage(till::routes::welcome, [] { return new QWidget(); });
  navigator->registerPage(till::routes::login, [] { return new QWidget(); });

  auto* page = openPage();
  // The page started the background synchronisation for the cashier.
  const std::shared_ptr<backend::SyncService> sync = runTask(container.readAsync(backend::syncServiceProvider));
  // The timer must be seen running first, or its absence after the logout would prove nothing.
  ASSERT_TRUE(testsupport::waitUntil([&] { return sync->hasTimer(); }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return shows(page, "dataLoadingBackToLogin"); }));
  navigator->history.clear();
  QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("dataLoadingBackToLogin")), Qt::LeftButton);

  // The logged-in state and the stored data are checked directly after the click, while the timer
  // is given time to stop.
  EXPECT_FALSE(container.read(backend::isLoggedInProvider));
  EXPECT_FALSE(backend::AuthStorage::getToken().has_value());
  EXPECT_FALSE(backend::AuthStorage::getUserData().has_value());
  EXPECT_TRUE(testsupport::waitUntil([&] { return !sync->hasTimer(); }));
  EXPECT_EQ(navigator->history, (QStringList{QStringLiteral("replaceAll:splash"), QStringLiteral("push:/LogInScreen")}));
  // A synchronisation may still be under way when its timer is gone. The test waits for it, with a
  // longer limit, so that it does not run on while the fixture is taken down.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sync->isSyncing(); }, 20000));
}

TEST_F(DataLoadingTest, TheDebugLogRollsOverKeepingOnePreviousFile) {
  const QString path = QDir(home.root()).filePath(QStringLiteral("splash2_debug.log"));
  // Each round fills the log to exactly the limit and then adds one line, which must cause a roll.
  // In the first round the file of 'a' is set aside; in the second, opening for writing empties
  // the short new log, and the file of 'b' takes the place of the 'a' one.
  for (const char filler : {'a', 'b'}) {
    QFile full(path);
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    full.write(QByteArray(SplashScreen2Controller::kLogRollBytes, filler));
    full.close();
    SplashScreen2Controller::_log(QStringLiteral("linea nueva"));
  }
  // The newest full file is the previous one; the one before it is gone.
  QFile kept(path + QStringLiteral(".1"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The size is still exactly the limit, so the new line went to the fresh file and not to the end
  // of the full one.
  EXPECT_EQ(kept.size(), SplashScreen2Controller::kLogRollBytes);
  EXPECT_EQ(kept.read(1), QByteArray("b"));
  EXPECT_TRUE(trace().endsWith(QStringLiteral(" linea nueva\n")));
  // The fresh log holds just the last line, far below the limit.
  EXPECT_LT(trace().size(), 100);
  // The current log and one previous file are all that remain, however often it rolls.
  EXPECT_EQ(QDir(home.root()).entryList({QStringLiteral("splash2_debug.log*")}).size(), 2);
}

TEST_F(DataLoadingTest, WelcomeOpensTheLoginPage) {
  till::SplashController splash;
  // Without a registered page the step ends by itself with a notice, so it can be run to its end
  // here.
  runTask(splash.goToLoginScreen());  // no login page registered
  EXPECT_TRUE(notices->any(QStringLiteral("No se pudo cargar la pantalla")));

  navigator->registerPage(till::routes::login, [] { return new QWidget(); });
  // Gives the navigator a page to come back to when the login is popped.
  navigator->replace(new QWidget(), till::routes::welcome);
  // The task starts at once but stays open while the login page is shown. Running it to its end
  // here would block, so it is kept, the page is popped, and only then is the task awaited.
  auto pushing = splash.goToLoginScreen();
  EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/LogInScreen"));
  navigator->pop();
  runTask(std::move(pushing));
}

// The highlight goes to the nearest tab: 1.4 stays on 1, 1.6 moves to 2, and back at 1.4 it
// returns to 1.
TEST(FullAppTabs, HighlightFollowsSelectionDragAndTheCartJump) {
  FullAppController controller;
  QSignalSpy requested(&controller, &FullAppController::tabRequested);
  controller.handleTabSelection(1);
  controller.handleTabPosition(1.4);
  EXPECT_EQ(controller.currentIndex, 1);
  controller.handleTabPosition(1.6);
  EXPECT_EQ(controller.currentIndex, 2);
  controller.handleTabPosition(1.4);
  EXPECT_EQ(controller.currentIndex, 1);

  // Without an argument the jump goes to tab 2, the cart.
  controller.goToTab();
  EXPECT_EQ(controller.currentIndex, 2);
  // One signal in all: selecting a tab and dragging only move the highlight, and the jump alone
  // asks the view to change its page.
  ASSERT_EQ(requested.count(), 1);
  EXPECT_EQ(requested.at(0).at(0).toInt(), 2);
  EXPECT_EQ(controller.navItems.size(), 4u);
}

class FullAppScreenTest : public testsupport::HomeTest {};

TEST_F(FullAppScreenTest, BarButtonsAndTheCartJumpMoveTheTabs) {
  till::FullApp shell;
  auto& locator = platform::ServiceLocator::instance();
  // The shell registers its controller under a tag, so other code can find this same object and
  // ask for a tab.
  EXPECT_EQ(locator.tryFind<FullAppController>(QString::fromLatin1(FullAppController::kTag)), &shell.controller());
  EXPECT_EQ(shell.currentTab(), 0);
  auto* search = shell.findChild<QToolButton*>(QStringLiteral("navItem1"));
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->accessibleName(), QStringLiteral("Buscar"));
  QTest::mouseClick(search, Qt::LeftButton);
  EXPECT_EQ(shell.currentTab(), 1);
  EXPECT_EQ(shell.controller().currentIndex, 1);
  // Called on the controller, not on a button, to show that its request reaches the pages.
  shell.controller().goToTab();
  EXPECT_EQ(shell.currentTab(), 2);
}

// Sends a left-button mouse event to `target` at `at` (in `frame`'s
// coordinates, which stay put while the pages move), as a held pointer does.
void mouse(QWidget* frame, QWidget* target, QEvent::Type type, QPoint at) {
  // Qt's rules for mouse events: a release no longer lists its button among those held, and a move
  // names no button as its cause.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const QPoint global = frame->mapToGlobal(at);
  // The target's own position is worked out anew for each event, because the page slides under the
  // pointer while the global point follows the frame.
  QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// The picture's limit changes between two heights one pixel apart: 300 at 761, 220 at 760.
TEST_F(FullAppScreenTest, WelcomePageTextsAndThePictureSizeRule) {
  till::SplashScreen page;
  page.resize(480, 761);
  page.show();
  auto* picture = page.findChild<QLabel*>(QStringLiteral("tillSplashPicture"));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->maximumHeight(), 300);
  page.resize(480, 760);
  QCoreApplication::processEvents();
  EXPECT_EQ(picture->maximumHeight(), 220);
  EXPECT_FALSE(picture->pixmap().isNull());
  EXPECT_EQ(page.findChild<ui::MyText*>(QStringLiteral("tillSplashTitle"))->fullText(),
            QStringLiteral("Vextora \nPuntos de ventas"));
  EXPECT_EQ(page.findChild<ui::MyText*>(QStringLiteral("tillSplashSubtitle"))->fullText(),
            QStringLiteral("Ventas \nal detalle"));
}

TEST_F(FullAppScreenTest, SwipingBetweenPagesMovesTheHighlightHalfWay) {
  till::FullApp shell;
  shell.resize(480, 800);
  shell.show();
  QTest::mouseClick(shell.findChild<QToolButton*>(QStringLiteral("navItem1")), Qt::LeftButton);
  // The click starts a movement; the drag must begin from a page at rest, or the fractions below
  // would not count from 1.
  ASSERT_TRUE(testsupport::waitUntil([&] { return shell.tabs().position() == 1.0; }));

  QWidget* page = shell.tabs().page(1);
  const int width = shell.tabs().width();
  // Starts right of the middle to leave room for a long drag to the left. At a width of 480 it
  // starts at x 340, and the longest drag, 336, ends at 4.
  const QPoint start(width / 2 + 100, 300);
  mouse(&shell, page, QEvent::MouseButtonPress, start);
  // Four tenths of the width to the left puts the position at about 1.4.
  mouse(&shell, page, QEvent::MouseMove, start - QPoint(width * 4 / 10, 0));
  EXPECT_EQ(shell.controller().currentIndex, 1);  // not half-way yet
  EXPECT_TRUE(shell.tabs().page(2)->isVisible());  // the next page comes into view
  mouse(&shell, page, QEvent::MouseMove, start - QPoint(width * 6 / 10, 0));
  EXPECT_EQ(shell.controller().currentIndex, 2);  // past the middle: the cart is highlighted
  EXPECT_EQ(shell.currentTab(), 1);               // while the drag goes on
  mouse(&shell, page, QEvent::MouseMove, start - QPoint(width * 3 / 10, 0));
  EXPECT_EQ(shell.controller().currentIndex, 1);  // back below it
  mouse(&shell, page, QEvent::MouseMove, start - QPoint(width * 7 / 10, 0));
  // Released at the point of the last move, so the release itself adds no distance.
  mouse(&shell, page, QEvent::MouseButtonRelease, start - QPoint(width * 7 / 10, 0));
  EXPECT_EQ(shell.currentTab(), 2);  // let go past the middle: it settles on the cart
  // The current tab changes at the release, but the pages still have to slide the remaining part;
  // the old page is hidden once they are at rest.
  ASSERT_TRUE(testsupport::waitUntil([&] { return shell.tabs().position() == 2.0; }));
  EXPECT_EQ(shell.controller().currentIndex, 2);
  EXPECT_FALSE(shell.tabs().page(1)->isVisible());

  // A tap is no swipe: nothing moves.
  mouse(&shell, shell.tabs().page(2), QEvent::MouseButtonPress, start);
  // Press and release at the same point, with no move between them.
  mouse(&shell, shell.tabs().page(2), QEvent::MouseButtonRelease, start);
  EXPECT_EQ(shell.currentTab(), 2);
  EXPECT_EQ(shell.tabs().position(), 2.0);
}

}  // namespace
}  // namespace tilltest
