#include "shell_test_fixture.h"

#include "db/app_database.h"
#include "platform/key_value_store.h"
#include "shell/app_setting_screen.h"
#include "shell/maintenance_screen.h"
#include "shell/single_page_item.h"
#include "shell/startup_status.h"
#include "shell/toggle_row.h"
#include "shell/update_check.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using shelltest::ShellTest;

class LauncherTest : public ShellTest {};

QStringList tileCaptions(QWidget* root) {
  QStringList captions;
  for (auto* tile : root->findChildren<shell::SinglePageItem*>()) {
    if (tile->isVisibleTo(root)) captions << tile->tile().caption;
  }
  return captions;
}

TEST_F(LauncherTest, TabsShowTheirTilesInTableOrder) {
  shell::HomesScreen* launcher = showLauncher();
  EXPECT_EQ(tileCaptions(launcher), (QStringList{"Ordenes de pedidos", "Puntos de venta", "Administrador de tiendas",
                                                 "F&B Pos", "Cobranzas", "Toma fisica"}));
  click(launcher, "tabAdmin");
  EXPECT_EQ(launcher->selectedTab(), 1);
  EXPECT_EQ(tileCaptions(launcher), (QStringList{"Estado Financiero", "Bancos", "Cartera", "Proveedores",
                                                 "Inventario", QString::fromUtf8("Nómina")}));
  // Only the selected tab's page exists.
  EXPECT_EQ(find<QWidget>(launcher, "fullAppsHome"), nullptr);
  EXPECT_NE(find<QWidget>(launcher, "othersHome"), nullptr);
}

TEST_F(LauncherTest, TileOpensItsPageAndSetsTextStylesUpAgainWhenItCloses) {
  shell::HomesScreen* launcher = showLauncher();
  click(launcher, "tileCobranzas");
  ASSERT_EQ(navigator->history.last(), "push:maintenance");
  EXPECT_NE(qobject_cast<shell::MaintenanceScreen*>(navigator->currentPage()), nullptr);

  ui::MyTextStyle::clear();  // what a page of another area may leave behind
  navigator->pop();
  shelltest::settle();
  EXPECT_EQ(navigator->depth(), 1);
  EXPECT_FALSE(ui::MyTextStyle::defaultFontWeight().empty());
  EXPECT_FALSE(ui::MyTextStyle::defaultTextFontWeight().empty());
}

TEST_F(LauncherTest, AreaTilesOpenTheNamedPages) {
  shell::HomesScreen* launcher = showLauncher();
  bool opened = false;
  navigator->registerPage(shell::routes::splash, [&opened] {
    opened = true;
    return new QWidget();
  });
  click(launcher, "tilePuntosVenta");
  EXPECT_EQ(navigator->history.last(), "push:splash");
  EXPECT_TRUE(opened);
  navigator->pop();
  shelltest::settle();

  // The order tile opens the order area's own login page.
  click(launcher, "tileOrdenesPedidos");
  EXPECT_EQ(navigator->history.last(), "push:login");
  ASSERT_NE(navigator->currentPage(), nullptr);
  EXPECT_EQ(navigator->currentPage()->objectName(), "ordersLoginScreen");
}

TEST_F(LauncherTest, ThemeRowToggledTwiceReturnsToTheFirstTheme) {
  shell::HomesScreen* launcher = showLauncher();
  click(launcher, "drawerButton");
  ASSERT_TRUE(launcher->isDrawerOpen());

  auto row = [&] { return find<shell::ToggleRow>(launcher, "drawerThemeRow"); };
  ASSERT_NE(row(), nullptr);
  EXPECT_EQ(row()->iconAsset(), "icons/launcher/moon_outline.png");
  EXPECT_EQ(row()->label(), ui::Translator::translate("ocuro_modo"));

  click(launcher, "drawerThemeRow");
  EXPECT_EQ(ui::AppTheme::themeType(), ui::ThemeType::dark);
  EXPECT_EQ(platform::PreferencesStore::instance().read("theme_mode"), nlohmann::ordered_json("dark"));
  ASSERT_NE(row(), nullptr);
  EXPECT_EQ(row()->iconAsset(), "icons/launcher/sun_outline.png");
  EXPECT_EQ(row()->label(), ui::Translator::translate("claro_modo"));
  EXPECT_TRUE(launcher->isDrawerOpen());  // the drawer stays open

  click(launcher, "drawerThemeRow");
  EXPECT_EQ(ui::AppTheme::themeType(), ui::ThemeType::light);
  EXPECT_EQ(platform::PreferencesStore::instance().read("theme_mode"), nlohmann::ordered_json("light"));
  EXPECT_EQ(row()->iconAsset(), "icons/launcher/moon_outline.png");
}

TEST_F(LauncherTest, DirectionRowFlipsTheDirectionAndOffersTheOtherOne) {
  ui::AppTheme::setTextDirection(Qt::LeftToRight);
  shell::HomesScreen* launcher = showLauncher();
  click(launcher, "drawerButton");
  auto row = [&] { return find<shell::ToggleRow>(launcher, "drawerDirectionRow"); };
  ASSERT_NE(row(), nullptr);
  EXPECT_TRUE(row()->label().endsWith(" (RTL)"));
  QSignalSpy notified(notifier, &ui::AppNotifier::changed);

  click(launcher, "drawerDirectionRow");
  EXPECT_EQ(ui::AppTheme::textDirection(), Qt::RightToLeft);
  EXPECT_EQ(notified.count(), 1);
  EXPECT_TRUE(row()->label().endsWith(" (LTR)"));
  EXPECT_EQ(row()->iconAsset(), "icons/launcher/paragraph_ltr_outline.png");
  // Not stored: the language decides the direction at the next start.
  EXPECT_FALSE(platform::PreferencesStore::instance().read("text_direction").has_value());
}

TEST_F(LauncherTest, TogglingThemeOrDirectionByKeyboardKeepsTheFocusOnTheToggle) {
  // Toggles the row `name` on `screen` from the keyboard; the focus is then on
  // the row of that name as its window sees it: the rebuilt one, shown.
  auto toggleKeepsFocus = [](QWidget* screen, const char* name) {
    QAbstractButton* row = find(screen, QString::fromLatin1(name));
    ASSERT_NE(row, nullptr) << name;
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Space);
    shelltest::settle();
    QWidget* focus = screen->window()->focusWidget();
    ASSERT_NE(focus, nullptr) << name;
    EXPECT_EQ(focus->objectName(), QString::fromLatin1(name));
    EXPECT_TRUE(focus->isVisibleTo(screen)) << name;
  };
  shell::HomesScreen* launcher = showLauncher();
  click(launcher, "drawerButton");  // the drawer, rebuilt beside the screen's content
  for (const char* name : {"drawerThemeRow", "drawerDirectionRow"}) toggleKeepsFocus(launcher, name);

  launcher->setDrawerOpen(false);
  click(launcher, "settingsButton");  // the preferences, rebuilt as a whole
  auto* settings = qobject_cast<shell::AppSettingScreen*>(navigator->currentPage());
  ASSERT_NE(settings, nullptr);
  settings->resize(600, 500);
  settings->show();
  shelltest::settle();
  for (const char* name : {"settingsThemeRow", "settingsDirectionRow"}) toggleKeepsFocus(settings, name);
}

TEST_F(LauncherTest, ScrimClosesTheDrawer) {
  shell::HomesScreen* launcher = showLauncher();
  click(launcher, "drawerButton");
  QWidget* overlay = find<QWidget>(launcher, "drawerOverlay");
  ASSERT_NE(overlay, nullptr);
  const QPoint trailingEdge = launcher->layoutDirection() == Qt::RightToLeft ? QPoint(5, 300) : QPoint(895, 300);
  QTest::mouseClick(overlay, Qt::LeftButton, {}, trailingEdge);
  EXPECT_FALSE(launcher->isDrawerOpen());
}

TEST_F(LauncherTest, PreferencesOpenAndCloseByBackOrDragWithoutTextStyleSetUp) {
  shell::HomesScreen* launcher = showLauncher();
  click(launcher, "settingsButton");
  ASSERT_EQ(navigator->history.last(), "push:preferences");
  auto* settings = qobject_cast<shell::AppSettingScreen*>(navigator->currentPage());
  ASSERT_NE(settings, nullptr);
  settings->resize(600, 500);
  settings->show();
  shelltest::settle();
  EXPECT_NE(find<shell::ToggleRow>(settings, "settingsThemeRow"), nullptr);
  EXPECT_EQ(find<shell::ToggleRow>(settings, "settingsThemeRow")->label(), ui::Translator::translate("modo_oscuro"));

  ui::MyTextStyle::clear();
  click(settings, "backButton");
  EXPECT_EQ(navigator->depth(), 1);
  EXPECT_TRUE(ui::MyTextStyle::defaultFontWeight().empty());  // closing the preferences does not set them up

  click(launcher, "settingsButton");
  settings = qobject_cast<shell::AppSettingScreen*>(navigator->currentPage());
  ASSERT_NE(settings, nullptr);
  settings->resize(600, 500);
  settings->show();
  shelltest::settle();
  QWidget* body = find<QWidget>(settings, "settingsBody");
  ASSERT_NE(body, nullptr);
  QTest::mousePress(body, Qt::LeftButton, {}, QPoint(100, 300));
  QTest::mouseMove(body, QPoint(100, 301));  // a jitter is no drag
  EXPECT_EQ(navigator->depth(), 2);
  QMouseEvent move(QEvent::MouseMove, QPointF(160, 300), body->mapToGlobal(QPointF(160, 300)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(body, &move);
  shelltest::settle();
  EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(LauncherTest, DatabaseInMemoryShowsAPersistentWarning) {
  shell::HomesScreen* launcher = showLauncher();
  EXPECT_EQ(find<QWidget>(launcher, "databaseWarning"), nullptr);

  auto status = std::make_shared<shell::StartupStatus>();
  status->databaseInMemory = true;
  platform::ServiceLocator::instance().put<shell::StartupStatus>(status, {.permanent = true});
  launcher = showLauncher();
  QWidget* warning = find<QWidget>(launcher, "databaseWarning");
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->accessibleName(),
            QString::fromUtf8("No se pudo abrir la base de datos local. Los datos de esta sesión no se guardarán."));
  // It stays through rebuilds and tab changes.
  click(launcher, "tabAdmin");
  notifier->notifyListeners();
  shelltest::settle();
  EXPECT_NE(find<QWidget>(launcher, "databaseWarning"), nullptr);

  // Once a later opening puts the file's database in the in-memory one's
  // place, the launcher no longer warns.
  platform::ServiceLocator::instance().put<db::AppDatabase>(
      std::make_shared<db::AppDatabase>(db::Connection::file(home.documents() + "/app_database.db")));
  launcher = showLauncher();
  EXPECT_EQ(find<QWidget>(launcher, "databaseWarning"), nullptr);
}

class CountingUpdateCheck : public shell::UpdateCheck {
 public:
  void checkAndShow(QWidget* context) override { contexts << context; }
  QList<QWidget*> contexts;
};

TEST_F(LauncherTest, UpdateCheckRunsOnceAfterTheFirstFrameOfEachLauncher) {
  auto check = std::make_shared<CountingUpdateCheck>();
  platform::ServiceLocator::instance().put<shell::UpdateCheck>(check, {.permanent = true});
  shell::HomesScreen* first = showLauncher();
  notifier->notifyListeners();  // a rebuild is no new launcher
  shelltest::settle();
  ASSERT_EQ(check->contexts.size(), 1);
  EXPECT_EQ(check->contexts[0], first);

  shell::HomesScreen* second = showLauncher();  // as the order area's logout puts one up
  ASSERT_EQ(check->contexts.size(), 2);
  EXPECT_EQ(check->contexts[1], second);
}

TEST_F(LauncherTest, EveryControlHasANameForAccessibility) {
  shell::HomesScreen* launcher = showLauncher();
  click(launcher, "drawerButton");
  for (QAbstractButton* button : launcher->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(launcher)) continue;
    EXPECT_FALSE(button->objectName().isEmpty()) << button->metaObject()->className();
    EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
  }
}

}  // namespace
