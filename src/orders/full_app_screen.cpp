/*
 * Builds the shell and wires three parties: the swiped pages, the bottom bar and the controller. A
 * tap or a controller request starts a page move; the pages then report their position and finally
 * the settled page, which the controller turns into its indexes. Its `changed` signal comes back
 * to `rebuild`, which updates the mark and, after a company switch, swaps the dashboard page.
 */
#include "orders/full_app_screen.h"

#include "orders/dashboard_screen.h"
#include "orders/full_app_controller.h"
#include "orders/page_fill.h"
#include "orders/products_flow_screen.h"
#include "orders/profile_screen.h"

#include "platform/icons.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/icon_tab_bar.h"
#include "ui/swipe_pages.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orders {

ShoppingManagerFullApp::ShoppingManagerFullApp(int initialTab, QWidget* parent)
    : QWidget(parent), _controller(std::make_shared<FullAppController>(initialTab)) {
  setObjectName(QStringLiteral("shoppingManagerFullApp"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  fillOrderPage(this, theme);
  // The newest shell's controller is the one other pages reach; an older
  // shell keeps its own until it goes.
  auto& locator = platform::ServiceLocator::instance();
  const QString tag = QString::fromLatin1(FullAppController::kTag);
  locator.remove<FullAppController>(tag, true);
  locator.put<FullAppController>(_controller, {.tag = tag, .owner = this});
  _dashboardGeneration = _controller->dashboardGeneration();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _pages = new ui::SwipePages(this);
  _pages->setObjectName(QStringLiteral("ordersShellPages"));
  // The order of the pages must match the `Tab` values and the bar's entries below: one index
  // serves all three.
  _pages->addPage(new DashboardScreen());
  _pages->addPage(new ProductsFlowScreen());
  _pages->addPage(new ProfileScreen());
  column->addWidget(_pages, 1);

  _bar = new ui::IconTabBar({{platform::Icons::Home, QStringLiteral("Órdenes")},
                             {platform::Icons::Package, QStringLiteral("Productos")},
                             {platform::Icons::User, QStringLiteral("Perfil")}},
                            theme, this);
  _bar->setObjectName(QStringLiteral("ordersShellBar"));
  _bar->tabBar()->setObjectName(QStringLiteral("ordersShellTabs"));
  column->addWidget(_bar);

  // Placed before the signals are connected, so a starting tab does not count as a settle reported
  // by the view.
  _pages->animateTo(_controller->tabIndex(), false);
  _bar->setCurrentIndex(_controller->tabIndex());
  // A tap only starts the move; the controller learns of the new page through `settled`.
  connect(_bar, &ui::IconTabBar::tabSelected, this, [this](int index) { _pages->animateTo(index); });
  connect(_pages, &ui::SwipePages::positionChanged, _controller.get(), &FullAppController::handleTabAnimation);
  connect(_pages, &ui::SwipePages::settled, this, [this](int index) {
    _bar->setCurrentIndex(index);
    _controller->handleTabSelection(index);
  });
  // This connection is also what `moveToTab` looks for: with it in place the controller asks
  // instead of settling by itself.
  connect(_controller.get(), &FullAppController::tabRequested, this, [this](int index) {
    _bar->setCurrentIndex(index);
    _pages->animateTo(index);
  });
  connect(_controller.get(), &FullAppController::changed, this, &ShoppingManagerFullApp::rebuild);
  rebuild();
  // The background synchronisation starts once the shell is on screen.
  QPointer<ShoppingManagerFullApp> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->_controller->startSynchronisation(platform::ProviderContainer::root());
  });
}

ShoppingManagerFullApp::~ShoppingManagerFullApp() = default;

int ShoppingManagerFullApp::currentPage() const { return _pages->currentIndex(); }

void ShoppingManagerFullApp::rebuild() {
  // `changed` also comes for plain tab moves, so the page is remade only when the number differs,
  // as from 0 to 1. The new number is stored first, and a nested `rebuild` would not make a second
  // page.
  if (_controller->dashboardGeneration() != _dashboardGeneration) {
    // A company switch: the dashboard page is made anew, with a controller of its own.
    _dashboardGeneration = _controller->dashboardGeneration();
    QWidget* old = _pages->replacePage(FullAppController::Dashboard, new DashboardScreen());
    // Deleted later, from the event loop, because the switch may have been started by code of the
    // old page that is still running.
    if (old) old->deleteLater();
  }
  _bar->setMarkedIndex(_controller->currentIndex());
}

}  // namespace orders
