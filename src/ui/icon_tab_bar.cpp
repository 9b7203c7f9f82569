/*
 * Draws a strip of icon tabs over a painted background, with an indicator that moves separately
 * from the selection. A click or key changes the tab bar's current index and emits tabSelected,
 * but the coloured icon and the indicator stay put until setMarkedIndex is called. The owner
 * therefore has to answer a selection by moving the mark.
 */
#include "ui/icon_tab_bar.h"

#include "ui/theme_data.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace ui {

namespace {

// Tabs that share the bar's width equally.
class EvenTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  QSize tabSizeHint(int index) const override {
    const QSize natural = QTabBar::tabSizeHint(index);
    // A bar 400 wide with 5 tabs gives each 80; the division rounds down, so 402 gives 80 as well.
    return QSize(count() > 0 ? width() / count() : natural.width(), std::max(natural.height(), 44));
  }
  QSize minimumTabSizeHint(int) const override { return QSize(24, 44); }
  void resizeEvent(QResizeEvent* event) override {
    QTabBar::resizeEvent(event);
    if (event->oldSize().width() != event->size().width()) setIconSize(iconSize());  // lays the tabs out again
  }
};

}  // namespace

IconTabBar::IconTabBar(std::vector<Tab> tabs, const ThemeData& theme, QWidget* parent)
    : QWidget(parent),
      _items(std::move(tabs)),
      _primary(theme.colorScheme.primary),
      _onSurface(theme.colorScheme.onSurface),
      _divider(theme.dividerColor),
      _background(theme.scaffoldBackgroundColor) {
  setObjectName(QStringLiteral("iconTabBar"));
  _indicator.color = _primary;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, kTopRoom, 8, 2);
  column->setSpacing(0);
  _tabs = new EvenTabBar(this);
  _tabs->setObjectName(QStringLiteral("iconTabBarTabs"));
  _tabs->setAccessibleName(QStringLiteral("Pestañas"));
  _tabs->setDrawBase(false);
  _tabs->setExpanding(true);
  _tabs->setDocumentMode(true);
  _tabs->setIconSize(QSize(20, 20));
  _tabs->setFocusPolicy(Qt::TabFocus);
  _tabs->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; border: none; padding: 0; margin: 0; }"));
  for (int i = 0; i < static_cast<int>(_items.size()); ++i) {
    _tabs->addTab(QString());
    _tabs->setTabToolTip(i, _items[i].name);
    _tabs->setAccessibleTabName(i, _items[i].name);
  }
  column->addWidget(_tabs);
  // Connected after the tabs are added: the first tab added becomes current by itself, and that
  // change must not be reported as a selection. The index is -1 when no tab is current.
  connect(_tabs, &QTabBar::currentChanged, this, [this](int index) {
    if (!_silent && index >= 0) emit tabSelected(index);
  });
  refreshIcons();
}

void IconTabBar::setCurrentIndex(int index) {
  if (_tabs->currentIndex() == index) return;
  // currentChanged fires inside setCurrentIndex, so the flag need only be up for this one call.
  _silent = true;
  _tabs->setCurrentIndex(index);
  _silent = false;
}

// An index outside the tabs is accepted and marks none: every icon takes the plain colour and
// paintEvent leaves out the indicator.
void IconTabBar::setMarkedIndex(int index) {
  if (_marked == index) return;
  _marked = index;
  refreshIcons();
  update();
}

void IconTabBar::refreshIcons() {
  for (int i = 0; i < static_cast<int>(_items.size()); ++i) {
    _tabs->setTabIcon(i, platform::Icons::icon(_items[i].icon, 20, i == _marked ? _primary : _onSurface));
  }
}

QRectF IconTabBar::indicatorRect() const {
  const QRect tab = _tabs->tabRect(_marked).translated(_tabs->pos());
  // The indicator's offset is taken in the tab strip's coordinates.
  return _indicator.indicatorRect(QPointF(tab.x(), 0), tab.size()).translated(0, _tabs->y());
}

void IconTabBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), _background);
  painter.fillRect(QRect(0, 0, width(), 1), _divider);
  if (_marked < 0 || _marked >= _tabs->count()) return;
  const QRect tab = _tabs->tabRect(_marked).translated(_tabs->pos());
  // Moves the origin down to the strip, so that the indicator can reach up into the room above it;
  // indicatorRect applies the same shift.
  painter.translate(0, _tabs->y());
  _indicator.createBoxPainter().paint(painter, QPointF(tab.x(), 0), tab.size());
}

}  // namespace ui
