/*
 * Shows the launcher and swaps its page when a tab is chosen. Tab and drawer state live in the
 * screen, not in the widgets, so build() can recreate the content at any time and bring back the
 * same view. The drawer is a child of the screen itself, laid over the content and placed by hand.
 * Startup status, database and update check come from the service locator, and each may be absent.
 */
#include "shell/homes_screen.h"

#include "db/app_database.h"
#include "platform/icons.h"
#include "platform/navigator.h"
#include "platform/service_locator.h"
#include "shell/app_bar.h"
#include "shell/app_services.h"
#include "shell/app_setting_screen.h"
#include "shell/launcher_drawer.h"
#include "shell/launcher_page.h"
#include "shell/launcher_painting.h"
#include "shell/startup_status.h"
#include "shell/update_check.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"
#include "ui/my_text_style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

// The open drawer over the launcher: a scrim that closes it when clicked,
// and the drawer panel at the leading edge.
class DrawerOverlay : public QWidget {
 public:
  // The parent is the screen rather than its content widget, so the overlay also covers the app
  // bar and the bottom bar.
  DrawerOverlay(HomesScreen* screen) : QWidget(screen), _screen(screen) {
    setObjectName(QStringLiteral("drawerOverlay"));
    _panel = new LauncherDrawer(this);
  }

  // Must run again whenever the screen's size changes, as no layout manages the overlay. The
  // overlay's own geometry is set first, because the panel's position and height are derived from
  // it.
  void place() {
    setGeometry(_screen->rect());
    // At most 304 pixels, and less on a narrow screen so that part of the scrim stays clickable: a
    // width of 320 gives 272, while 400 would give 340 and is cut to 304.
    const int width = qMin(304, qRound(_screen->width() * 0.85));
    // The leading edge is on the right in right-to-left layouts. this-> is needed because the
    // local width hides the method.
    const int x = layoutDirection() == Qt::RightToLeft ? this->width() - width : 0;
    _panel->setGeometry(x, 0, width, height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 110));
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Presses that the panel's widgets leave unhandled travel up to this overlay as well, so the
    // position decides whether the drawer closes.
    if (!_panel->geometry().contains(event->position().toPoint())) _screen->setDrawerOpen(false);
  }

 private:
  HomesScreen* _screen;
  LauncherDrawer* _panel;
};

namespace {

constexpr int kTabIconSize = 24;

// The selected look is fixed when the button is made; a change of tab shows through the rebuild
// that makes new buttons.
QToolButton* tabButton(char32_t glyph, const QString& label, const QString& objectName, bool selected,
                       QWidget* parent) {
  const ui::ThemeData& theme = ui::AppTheme::theme();
  QColor color = selected ? theme.colorScheme.primary : theme.colorScheme.onSurface;
  if (!selected) color.setAlpha(170);
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setAccessibleName(label);
  button->setText(label);
  button->setCheckable(true);
  button->setChecked(selected);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setIcon(platform::Icons::icon(platform::Icons::forCodePoint(glyph), kTabIconSize, color));
  button->setIconSize(QSize(kTabIconSize, kTabIconSize));
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The kit's family, as every text of the launcher.
  QFont font = button->font();
  font.setFamily(ui::MyTextStyle::fontFamily());
  font.setPixelSize(12);
  font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
  button->setFont(font);
  // HexArgb keeps the alpha of 170 of an unselected tab; the plain colour name would drop it and
  // the label would no longer match the icon.
  button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: transparent; padding: 6px; }")
                            .arg(color.name(QColor::HexArgb)));
  return button;
}

}  // namespace

HomesScreen::HomesScreen(QWidget* parent) : RebuildingScreen(parent) {
  setObjectName(QStringLiteral("homesScreen"));
  // Runs here and not in the base constructor, where a virtual call would not reach this class's
  // build().
  rebuildNow();
  // The update check, once per launcher, after its first frame.
  QTimer::singleShot(0, this, [this] {
    // The screen is the timer's context object, so nothing runs if it is destroyed first. Without
    // a registered UpdateCheck the step is skipped.
    if (auto* check = platform::ServiceLocator::instance().tryFind<UpdateCheck>()) check->checkAndShow(this);
  });
}

void HomesScreen::selectTab(int index) {
  // Valid tabs are 0 (Apps) and 1 (Admin). Other values and the current tab leave the page as it
  // is.
  if (index == _selectedTab || index < 0 || index > 1) return;
  _selectedTab = index;
  // The call can come from the click of a tab button that the rebuild replaces, so the rebuild is
  // scheduled instead of run here.
  scheduleRebuild();
}

void HomesScreen::setDrawerOpen(bool open) {
  if (open == _drawerOpen) return;
  // Stored before buildDrawer(), which reads it to decide whether the new overlay is visible.
  _drawerOpen = open;
  if (open && !_drawer) buildDrawer();
  if (_drawer) {
    _drawer->place();
    // Closing only hides the overlay; the next opening shows the same one again.
    _drawer->setVisible(open);
    if (open) _drawer->raise();
  }
}

void HomesScreen::build(QWidget* content) {
  const ui::ThemeData& theme = ui::AppTheme::theme();
  fillBackground(content, theme.scaffoldBackgroundColor);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildAppBar(content));
  // A null result means there is nothing to warn about, and the column gets no row for it.
  if (QWidget* warning = buildDatabaseWarning(content)) column->addWidget(warning);
  // Only the selected tab's page exists; the other one is made anew when its
  // tab is selected again.
  QWidget* page = _selectedTab == 0 ? static_cast<QWidget*>(new FullAppsHome(content)) : new OthersHome(content);
  column->addWidget(page, 1);
  column->addWidget(buildBottomBar(content));
  // The drawer is made when it first opens (the first frame does not show
  // it); once made, it is rebuilt with the screen.
  if (_drawer || _drawerOpen) buildDrawer();
}

QWidget* HomesScreen::buildAppBar(QWidget* parent) {
  QAbstractButton* drawerButton =
      glyphButton(platform::Icons::Menu.codePoint, QStringLiteral("drawerButton"), QStringLiteral("Menú"), parent);
  connect(drawerButton, &QAbstractButton::clicked, this, [this] { setDrawerOpen(true); });

  auto* settings = new QToolButton(parent);
  settings->setObjectName(QStringLiteral("settingsButton"));
  settings->setAccessibleName(QStringLiteral("Preferencias"));
  settings->setToolTip(QStringLiteral("Preferencias"));
  settings->setAutoRaise(true);
  settings->setStyleSheet(iconButtonStyle());
  settings->setCursor(Qt::PointingHandCursor);
  settings->setIcon(QIcon(tintedAsset(QStringLiteral("icons/launcher/setting_outline.png"),
                                      ui::AppTheme::theme().colorScheme.onSurface, 24, devicePixelRatioF())));
  settings->setIconSize(QSize(24, 24));
  settings->setFixedSize(48, 48);
  connect(settings, &QAbstractButton::clicked, this, &HomesScreen::openPreferences);
  // The empty middle place means that the launcher's bar has no title.
  return makeAppBar({drawerButton, nullptr, settings}, parent);
}

QWidget* HomesScreen::buildBottomBar(QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("bottomBar"));
  fillBackground(bar, ui::AppTheme::theme().colorScheme.surface);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 4, 8, 4);
  QToolButton* apps = tabButton(0xE0F8, QStringLiteral("Apps"), QStringLiteral("tabApps"), _selectedTab == 0, bar);
  QToolButton* admin = tabButton(0xE52D, QStringLiteral("Admin"), QStringLiteral("tabAdmin"), _selectedTab == 1, bar);
  connect(apps, &QToolButton::clicked, this, [this] { selectTab(0); });
  connect(admin, &QToolButton::clicked, this, [this] { selectTab(1); });
  row->addWidget(apps);
  row->addWidget(admin);
  return bar;
}

// Returns the banner only when startup fell back to an in-memory database and that is still the
// one in use; otherwise null. With no database registered, the recorded startup status alone
// decides.
QWidget* HomesScreen::buildDatabaseWarning(QWidget* parent) {
  auto& locator = platform::ServiceLocator::instance();
  const auto* status = locator.tryFind<StartupStatus>();
  if (!status || !status->databaseInMemory) return nullptr;
  // A later opening ("Reintentar" on the data-loading page) may have put the
  // file's database in the in-memory one's place: the warning no longer holds.
  const auto* database = locator.tryFind<db::AppDatabase>();
  if (database && !database->connection().inMemory()) return nullptr;
  const ui::ThemeData& theme = ui::AppTheme::theme();
  auto* banner = new QWidget(parent);
  banner->setObjectName(QStringLiteral("databaseWarning"));
  banner->setAccessibleName(StartupStatus::databaseWarningText());
  // A theme may leave the container colours unset; the banner then uses the plain error colour,
  // and the text below falls back in the same way.
  fillBackground(banner, theme.colorScheme.errorContainer.isValid() ? theme.colorScheme.errorContainer
                                                                                  : theme.colorScheme.error);
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(12);
  const QColor text = theme.colorScheme.onErrorContainer.isValid() ? theme.colorScheme.onErrorContainer
                                                                   : theme.colorScheme.onError;
  row->addWidget(glyphLabel(platform::Icons::Warning.codePoint, text, 20, banner));
  ui::MyText* message = ui::MyText::bodyMedium(StartupStatus::databaseWarningText(), {.color = text, .fontWeight = 600});
  message->setObjectName(QStringLiteral("databaseWarningText"));
  alignToStart(message);
  message->setWordWrap(true);
  row->addWidget(message, 1);
  return banner;
}

void HomesScreen::buildDrawer() {
  // deleteLater() keeps the old overlay alive until control is back in the event loop, since the
  // rebuild may have been set off from one of its own event handlers. _drawer points to the new
  // overlay from the next line on.
  if (_drawer) _drawer->deleteLater();
  _drawer = new DrawerOverlay(this);
  _drawer->place();
  _drawer->setVisible(_drawerOpen);
  // A new child is stacked above its existing siblings, but raising it keeps the open drawer on
  // top in any case.
  if (_drawerOpen) _drawer->raise();
}

void HomesScreen::openPreferences() {
  platform::Navigator* nav = navigator();
  if (!nav) return;
  // The navigator is passed as a parameter, not captured: parameters are copied into the
  // coroutine's frame, whereas captures belong to the temporary lambda, which is gone once this
  // statement ends. The returned task is dropped, and the coroutine runs on without it.
  [](platform::Navigator* nav) -> QCoro::Task<void> {
    co_await nav->push(new AppSettingScreen(), QStringLiteral("preferences"));
  }(nav);
}

void HomesScreen::resizeEvent(QResizeEvent* event) {
  RebuildingScreen::resizeEvent(event);
  if (_drawer) _drawer->place();
}

void HomesScreen::keyPressEvent(QKeyEvent* event) {
  // Escape is consumed only while the drawer is open; otherwise it goes to the base class like
  // other keys.
  if (event->key() == Qt::Key_Escape && _drawerOpen) {
    setDrawerOpen(false);
    return;
  }
  RebuildingScreen::keyPressEvent(event);
}

}  // namespace shell
