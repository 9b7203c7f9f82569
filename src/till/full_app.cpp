/*
 * Builds four tab pages above a bottom bar of icons and keeps them in step through one controller.
 * A click on an icon only moves the tab view; the view's index and position signals go to the
 * controller, whose changed signal makes rebuild recolour the icons and move the mark. The
 * controller can also ask the view to move through tabRequested. Routes, names, pages, buttons and
 * navItems share one order, so an index means the same tab in each.
 */
#include "till/full_app.h"

#include "till/full_app_controller.h"
#include "till/page_style.h"
#include "till/tab_page_view.h"

#include "platform/icons.h"
#include "platform/navigator.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/my_tab_indicator.h"
#include "ui/my_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace till {

namespace {

// Matched by position with kTabNames. A further tab needs an entry in both arrays and in navItems,
// and a higher limit in the two loops of the constructor.
const char* const kTabRoutes[] = {"till.tab.home", "till.tab.search", "till.tab.cart", "till.tab.settings"};
const char* const kTabNames[] = {"Ventas", "Buscar", "Carrito", "Configuración"};

constexpr int kIconSize = 20;
// The icons' row starts this far below the bar's top, so that the selected
// tab's mark (18 above the row) sits inside the bar.
constexpr int kStripTop = 24;

QWidget* standIn(const QString& name) {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->addWidget(ui::MyText::bodyLarge(name, {.muted = true, .textAlign = Qt::AlignCenter}));
  return page;
}

}  // namespace

// The bottom bar: the page background with a 1-pixel top rule in the
// divider colour, one icon per tab, and the selected tab's mark.
class TabStrip : public QWidget {
 public:
  explicit TabStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fullAppBottomBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, kStripTop, 0, 8);
    row->setSpacing(0);
  }

  // rebuild calls this on every changed signal, so an unchanged index returns without a repaint.
  void setSelected(int index) {
    if (_selected == index) return;
    _selected = index;
    update();
  }
  // The cast holds because the constructor installs a QHBoxLayout as the widget's layout.
  QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
    QPainter painter(this);
    painter.fillRect(rect(), theme.scaffoldBackgroundColor);
    painter.fillRect(QRect(0, 0, width(), 1), theme.dividerColor);
    // The start value -1 or an index past the last tab leaves just the background and the rule.
    if (_selected < 0 || _selected >= row()->count()) return;
    QWidget* tab = row()->itemAt(_selected)->widget();
    if (!tab) return;
    const ui::MyTabIndicator indicator{.color = theme.colorScheme.primary};
    // In the coordinates of the row of tabs.
    painter.translate(0, kStripTop);
    // tab->x() already counts from the strip's left edge, so only the vertical origin was moved. A
    // mark 18 above the row lands at 24 - 18 = 6 pixels below the bar's top.
    indicator.createBoxPainter().paint(painter, QPointF(tab->x(), 0), QSizeF(tab->width(), tab->height()));
  }

 private:
  int _selected = -1;
};

// The index must be 0 to 3, as it goes straight into the array.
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
  _tabs = new TabPageView(this);
  _tabs->setObjectName(QStringLiteral("fullAppTabs"));
  auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>();
  for (int i = 0; i < 4; ++i) {
    QWidget* page = navigator ? navigator->createPage(tabRoute(i)) : nullptr;
    _tabs->addPage(page ? page : standIn(QString::fromUtf8(kTabNames[i])));
  }
  column->addWidget(_tabs, 1);

  _strip = new TabStrip(this);
  for (int i = 0; i < 4; ++i) {
    auto* button = new QToolButton(_strip);
    button->setObjectName(QStringLiteral("navItem%1").arg(i));
    button->setAccessibleName(QString::fromUtf8(kTabNames[i]));
    button->setToolTip(QString::fromUtf8(kTabNames[i]));
    button->setAutoRaise(true);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setMinimumHeight(kIconSize + 16);
    // The highlight is not set here; it follows once the view reports its movement.
    connect(button, &QToolButton::clicked, this, [this, i] { _tabs->animateTo(i); });
    _strip->row()->addWidget(button, 1);
    _bar.push_back(button);
  }
  column->addWidget(_strip);

  // The tab view drives the highlight: its page, and every movement while swiped or sliding.
  connect(_tabs, &TabPageView::currentChanged, _controller.get(), &FullAppController::handleTabSelection);
  connect(_tabs, &TabPageView::positionChanged, _controller.get(), &FullAppController::handleTabPosition);
  connect(_controller.get(), &FullAppController::changed, this, &FullApp::rebuild);
  connect(_controller.get(), &FullAppController::tabRequested, _tabs, &TabPageView::animateTo);
  // The icons are set nowhere else, so this call gives the bar its first look, with the
  // controller's starting tab highlighted.
  rebuild();
}

FullApp::~FullApp() = default;

int FullApp::currentTab() const { return _tabs->currentIndex(); }

void FullApp::rebuild() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  for (int i = 0; i < static_cast<int>(_bar.size()); ++i) {
    const bool current = i == _controller->currentIndex;
    const QColor color = current ? theme.colorScheme.primary : theme.colorScheme.onSurface;
    _bar[i]->setIcon(platform::Icons::icon(_controller->navItems[i].icon, kIconSize, color));
  }
  _strip->setSelected(_controller->currentIndex);
}

}  // namespace till
