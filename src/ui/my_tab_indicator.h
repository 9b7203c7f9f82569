#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

namespace ui {

enum class MyTabIndicatorStyle { rectangle, circle };

QString toString(MyTabIndicatorStyle style);  // "MyTabIndicatorStyle.rectangle"

class MyTabIndicatorPainter;

// The selected-tab mark of the tab shells: a bar of `width` x `height`
// centred on the selected tab, its top at `yOffset` in the tab strip's
// coordinates (the tab's own y is not used).
struct MyTabIndicator {
  double radius = 3;
  double width = 20;
  double yOffset = -18;
  double height = 3;
  QColor color;
  MyTabIndicatorStyle style = MyTabIndicatorStyle::rectangle;

  // The bar for a tab whose top-left is `tabOffset` and size `tabSize`.
  QRectF indicatorRect(const QPointF& tabOffset, const QSizeF& tabSize) const;
  MyTabIndicatorPainter createBoxPainter(std::function<void()> onChanged = {}) const;
};

class MyTabIndicatorPainter {
 public:
  MyTabIndicatorPainter(MyTabIndicator indicator, std::function<void()> onChanged)
      : _indicator(std::move(indicator)), _onChanged(std::move(onChanged)) {}

  // Fills the bar with rounded corners in the indicator's colour.
  void paint(QPainter& painter, const QPointF& tabOffset, const QSizeF& tabSize) const;
  const MyTabIndicator& indicator() const { return _indicator; }

 private:
  MyTabIndicator _indicator;
  std::function<void()> _onChanged;
};

}  // namespace ui
