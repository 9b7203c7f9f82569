#include "till/full_app.h"

#include "till/full_app_controller.h"
#include "till/page_style.h"

#include "platform/icons.h"
#include "platform/navigator.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace till {

namespace {

const char* const kTabRoutes[] = {"till.tab.home", "till.tab.search", "till.tab.cart", "till.tab.settings"};
const char* const kTabNames[] = {"Ventas", "Buscar", "Carrito", "Configuración"};

QWidget* standIn(const QString& name) {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->addWidget(ui::MyText::bodyLarge(name, {.muted = true, .textAlign = Qt::AlignCenter}));
  return page;
}

}  // namespace

QString FullApp::tabRoute(int index) { return QString::fromLatin1(kTabRoutes[index]); }

FullApp::FullApp(QWidget* parent) : QWidget(parent), _controller(std::make_shared<FullAppController>()) {
  setObjectName(QStringLiteral("tillFullApp"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  fillPage(this, theme);
  platform::ServiceLocator::instance().put<FullAppController>(
      _controller, {.tag = QString::fromLatin1(FullAppController::kTag), .owner = this});

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _tabs = new QStackedWidget(this);
  _tabs->setObjectName(QStringLiteral("fullAppTabs"));
  auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>();
  for (int i = 0; i < 4; ++i) {
    QWidget* page = navigator ? navigator->createPage(tabRoute(i)) : nullptr;
    _tabs->addWidget(page ? page : standIn(QString::fromUtf8(kTabNames[i])));
  }
  column->addWidget(_tabs, 1);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("fullAppBottomBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 4, 8, 4);
  for (int i = 0; i < 4; ++i) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("navItem%1").arg(i));
    button->setAccessibleName(QString::fromUtf8(kTabNames[i]));
    button->setToolTip(QString::fromUtf8(kTabNames[i]));
    button->setAutoRaise(true);
    button->setIconSize(QSize(26, 26));
    connect(button, &QToolButton::clicked, this, [this, i] { showTab(i); });
    row->addWidget(button, 1);
    _bar.push_back(button);
  }
  column->addWidget(bar);

  connect(_controller.get(), &FullAppController::changed, this, &FullApp::rebuild);
  connect(_controller.get(), &FullAppController::tabRequested, this, [this](int index) { _tabs->setCurrentIndex(index); });
  rebuild();
}

FullApp::~FullApp() = default;

int FullApp::currentTab() const { return _tabs->currentIndex(); }

void FullApp::showTab(int index) {
  _tabs->setCurrentIndex(index);
  _controller->handleTabSelection(index);
}

void FullApp::rebuild() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  for (int i = 0; i < static_cast<int>(_bar.size()); ++i) {
    const bool current = i == _controller->currentIndex;
    const QColor color = current ? theme.colorScheme.primary : theme.colorScheme.onSurfaceVariant;
    _bar[i]->setIcon(platform::Icons::icon(_controller->navItems[i].icon, 26, color));
    _bar[i]->setChecked(current);
  }
}

}  // namespace till
