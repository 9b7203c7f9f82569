// The way from the welcome page to the tab shell: the login page opening,
// the data-loading step with its trace, and the shell's tabs.
#include "till_fixture.h"

#include "till/full_app.h"
#include "till/full_app_controller.h"
#include "till/session_data_loader.h"
#include "till/splash_controller.h"
#include "till/splash_screen2.h"
#include "till/splash_screen2_controller.h"

#include "backend/auth_storage.h"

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

class FakeLoader : public till::SessionDataLoader {
 public:
  QCoro::Task<int> loadProducts(db::AppDatabase&) override { co_return products; }
  QCoro::Task<int> loadCategories(db::AppDatabase&) override {
    if (failCategories) throw std::runtime_error("tabla dañada");
    co_return 3;
  }
  QCoro::Task<int> loadCart(db::AppDatabase&) override { co_return 2; }
  int products = 40;
  bool failCategories = false;
};

class DataLoadingTest : public TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    SplashScreen2Controller::setPauseMs(10);
    qputenv("VEXTORA_DEBUG_LOG_DIR", home.root().toUtf8());
    navigator->registerPage(till::routes::fullApp, [] { return new QWidget(); });
  }
  void TearDown() override {
    qunsetenv("VEXTORA_DEBUG_LOG_DIR");
    SplashScreen2Controller::setPauseMs(1000);
    TillTest::TearDown();
  }
  bool run() {
    SplashScreen2Controller controller(std::shared_ptr<db::AppDatabase>(&database(), [](db::AppDatabase*) {}));
    return runTask(controller.goToFullApp());
  }
  QString trace() const {
    QFile file(QDir(home.root()).filePath(QStringLiteral("splash2_debug.log")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
  }
  bool openedShell() const { return navigator->history.contains(QStringLiteral("replace:/shopping-full-app")); }
};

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
  platform::ServiceLocator::instance().put<till::SessionDataLoader>(loader, {.permanent = true});
  EXPECT_TRUE(run());
  EXPECT_TRUE(trace().contains(QStringLiteral("products cargados: 40")));
  EXPECT_TRUE(trace().contains(QStringLiteral("categories cargadas: 3")));
  EXPECT_TRUE(trace().contains(QStringLiteral("carts cargados: 2")));

  navigator->history.clear();
  loader->failCategories = true;
  EXPECT_FALSE(run());
  EXPECT_TRUE(trace().contains(QStringLiteral("[SPLASH2] ERROR goToFullApp: tabla dañada")));
  EXPECT_FALSE(openedShell());
}

TEST_F(DataLoadingTest, MissingLogFolderAndAShellAlreadyShown) {
  qputenv("VEXTORA_DEBUG_LOG_DIR", QDir(home.root()).filePath(QStringLiteral("no/such/folder")).toUtf8());
  EXPECT_TRUE(run());
  EXPECT_TRUE(openedShell());
  EXPECT_FALSE(QDir(home.root()).exists(QStringLiteral("no")));

  // The shell on top already: nothing more is opened.
  navigator->history.clear();
  EXPECT_TRUE(run());
  EXPECT_TRUE(navigator->history.isEmpty());
}

TEST_F(DataLoadingTest, ThePageGreetsTheUserAndRunsTheStepOnceTheDatabaseIsThere) {
  backend::AuthStorage::setUserData(Json{{"usr_nombre", "Ana"}, {"usr_apellido", "Paz"}});
  auto* page = new till::SplashScreen2();
  navigator->replace(page, till::routes::dataLoading);
  auto* greeting = page->findChild<QLabel*>(QStringLiteral("dataLoadingGreeting"));
  ASSERT_NE(greeting, nullptr);
  EXPECT_EQ(greeting->text(), QStringLiteral("Hola! Ana Paz,"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return openedShell(); }));
  EXPECT_TRUE(trace().contains(QStringLiteral("[SPLASH2VIEW]")));
  EXPECT_TRUE(trace().contains(QStringLiteral("[SPLASH2] navegando a FullApp")));
}

TEST_F(DataLoadingTest, WelcomeOpensTheLoginPage) {
  till::SplashController splash;
  runTask(splash.goToLoginScreen());  // no login page registered
  EXPECT_TRUE(notices->any(QStringLiteral("No se pudo cargar la pantalla")));

  navigator->registerPage(till::routes::login, [] { return new QWidget(); });
  navigator->replace(new QWidget(), till::routes::welcome);
  auto pushing = splash.goToLoginScreen();
  EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/LogInScreen"));
  navigator->pop();
  runTask(std::move(pushing));
}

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

  controller.goToTab();
  EXPECT_EQ(controller.currentIndex, 2);
  ASSERT_EQ(requested.count(), 1);
  EXPECT_EQ(requested.at(0).at(0).toInt(), 2);
  EXPECT_EQ(controller.navItems.size(), 4u);
}

class FullAppScreenTest : public testsupport::HomeTest {};

TEST_F(FullAppScreenTest, BarButtonsAndTheCartJumpMoveTheTabs) {
  till::FullApp shell;
  auto& locator = platform::ServiceLocator::instance();
  EXPECT_EQ(locator.tryFind<FullAppController>(QString::fromLatin1(FullAppController::kTag)), &shell.controller());
  EXPECT_EQ(shell.currentTab(), 0);
  auto* search = shell.findChild<QToolButton*>(QStringLiteral("navItem1"));
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->accessibleName(), QStringLiteral("Buscar"));
  QTest::mouseClick(search, Qt::LeftButton);
  EXPECT_EQ(shell.currentTab(), 1);
  EXPECT_EQ(shell.controller().currentIndex, 1);
  shell.controller().goToTab();
  EXPECT_EQ(shell.currentTab(), 2);
}

}  // namespace
}  // namespace tilltest
