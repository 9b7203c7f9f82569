#pragma once

#include "platform/icons.h"
#include "ui/my_tab_indicator.h"

#include <QString>
#include <QTabBar>
#include <QWidget>

#include <vector>

namespace ui {

struct ThemeData;

// The bottom bar of a tab shell: icon tabs without labels in a box with a top
// rule, and the kit's tab indicator over the marked tab. The tabs are a real
// tab bar: one is selected at a time, and a click, the arrow keys or a screen
// reader select a tab alike (`tabSelected`).
class IconTabBar : public QWidget {
  Q_OBJECT
 public:
  struct Tab {
    platform::IconGlyph icon;
    QString name;  // for tooltips and screen readers
  };

  IconTabBar(std::vector<Tab> tabs, const ThemeData& theme, QWidget* parent = nullptr);

  QTabBar* tabBar() const { return _tabs; }
  int currentIndex() const { return _tabs->currentIndex(); }
  // Selects a tab without telling `tabSelected` (the page already shows it).
  void setCurrentIndex(int index);
  // The tab drawn as current: its icon in the primary colour, the indicator over it.
  void setMarkedIndex(int index);
  int markedIndex() const { return _marked; }
  // The indicator's rectangle in this bar's coordinates.
  QRectF indicatorRect() const;

  // Room above the tabs for the indicator, which sits 18 above the tab strip.
  static constexpr int kTopRoom = 20;

 signals:
  void tabSelected(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refreshIcons();

  std::vector<Tab> _items;
  QTabBar* _tabs;
  QColor _primary;
  QColor _onSurface;
  QColor _divider;
  QColor _background;
  MyTabIndicator _indicator;
  int _marked = 0;
  bool _silent = false;
};

}  // namespace ui
