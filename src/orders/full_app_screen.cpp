#include "orders/full_app_screen.h"

#include "orders/dashboard_screen.h"
#include "orders/full_app_controller.h"
#include "orders/page_fill.h"
#include "orders/profile_screen.h"

#include "platform/icons.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orders {

namespace {

struct NavItem {
  platform::IconGlyph icon;
  const char* name;
};

const NavItem kNavItems[FullAppController::kTabs] = {
    {platform::Icons::Home, "Órdenes"},
    {platform::Icons::Package, "Productos"},
    {platform::Icons::User, "Perfil"},
};

QWidget* standIn(const QString& name) {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->addWidget(ui::MyText::bodyLarge(name, {.muted = true, .textAlign = Qt::AlignCenter}));
  return page;
}

}  // namespace

ShoppingManagerFullApp::ShoppingManagerFullApp(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("shoppingManagerFullApp"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  fillOrderPage(this, theme);
  // A controller still registered by an earlier shell stays the one in use.
  _controller = &platform::ServiceLocator::instance().put<FullAppController>(
      std::make_shared<FullAppController>(), {.tag = QString::fromLatin1(FullAppController::kTag), .owner = this});
  _dashboardGeneration = _controller->dashboardGeneration();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _pages = new QStackedWidget(this);
  _pages->setObjectName(QStringLiteral("ordersShellPages"));
  _pages->addWidget(makeDashboard());
  _pages->addWidget(standIn(QStringLiteral("Productos")));
  _pages->addWidget(new ProfileScreen());
  column->addWidget(_pages, 1);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("ordersShellBar"));
  bar->setAttribute(Qt::WA_StyledBackground, true);
  bar->setStyleSheet(QStringLiteral("#ordersShellBar { background: %1; border-top: 1px solid %2; }")
                         .arg(theme.scaffoldBackgroundColor.name(), theme.dividerColor.name()));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 4, 8, 4);
  for (int i = 0; i < FullAppController::kTabs; ++i) {
    auto* button = new QToolButton(bar);
    const QString name = QString::fromUtf8(kNavItems[i].name);
    button->setObjectName(QStringLiteral("ordersTab%1").arg(i));
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setIconSize(QSize(20, 20));
    button->setMinimumHeight(44);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(button, &QToolButton::clicked, this, [this, i] { selectTab(i); });
    row->addWidget(button, 1);
    _bar.push_back(button);
  }
  column->addWidget(bar);

  connect(_controller, &FullAppController::changed, this, &ShoppingManagerFullApp::rebuild);
  rebuild();
  // The background synchronisation starts once the shell is on screen.
  QPointer<ShoppingManagerFullApp> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->_controller) self->_controller->startSynchronisation(platform::ProviderContainer::root());
  });
}

int ShoppingManagerFullApp::currentPage() const { return _pages->currentIndex(); }

QWidget* ShoppingManagerFullApp::makeDashboard() { return new DashboardScreen(); }

void ShoppingManagerFullApp::selectTab(int index) {
  if (!_controller) return;
  _controller->moveToTab(index);
  rebuild();
}

void ShoppingManagerFullApp::rebuild() {
  if (!_controller) return;
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  if (_controller->dashboardGeneration() != _dashboardGeneration) {
    // A company switch: the dashboard page is made anew.
    _dashboardGeneration = _controller->dashboardGeneration();
    QWidget* old = _pages->widget(FullAppController::Dashboard);
    _pages->insertWidget(FullAppController::Dashboard, makeDashboard());
    _pages->removeWidget(old);
    old->deleteLater();
  }
  if (_pages->currentIndex() != _controller->tabIndex()) _pages->setCurrentIndex(_controller->tabIndex());
  for (int i = 0; i < static_cast<int>(_bar.size()); ++i) {
    const bool current = i == _controller->currentIndex();
    _bar[i]->setIcon(platform::Icons::icon(kNavItems[i].icon, 20,
                                           current ? theme.colorScheme.primary : theme.colorScheme.onSurface));
    _bar[i]->setChecked(current);
  }
}

}  // namespace orders
