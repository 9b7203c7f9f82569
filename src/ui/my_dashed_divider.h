#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace ui {

// A horizontal row of dashes: as many whole dashes (with their gaps) as fit
// the width, the free width shared between them, the first at the start and
// the last at the end.
class MyDashedDivider : public QWidget {
  Q_OBJECT
 public:
  MyDashedDivider(double dashHeight, const QColor& color, double dashWidth, double dashSpace, QWidget* parent = nullptr);

  // floor(width / (dashWidth + dashSpace)); 0 for a width that is not positive.
  static int dashCount(double availableWidth, double dashWidth, double dashSpace);
  static std::vector<QRectF> dashRects(double availableWidth, double dashHeight, double dashWidth, double dashSpace);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _dashHeight;
  QColor _color;
  double _dashWidth;
  double _dashSpace;
};

}  // namespace ui
