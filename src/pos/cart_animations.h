#pragma once

#include "platform/icons.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>

class QLabel;
class QSpacerItem;
class QVariantAnimation;

namespace pos {

// Lets `widget` follow the cart's fade-in (its opacity is the animation's
// value) while the fade runs; once it has ended the widget is drawn plainly.
void followFade(QWidget* widget, QVariantAnimation* fade);

// The content of the cart's pay button: the pay icon, then the caption. The
// cart's pay animation moves the icon to the right, its offset counted in
// icon widths, over the rest of the button.
class PayButtonContent : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kIconSize = 22;

  PayButtonContent(const QString& caption, const QColor& color, QVariantAnimation* animation,
                   QWidget* parent = nullptr);

  // Where the icon stands now, on the button.
  QPoint iconPosition() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void _placeIcon();

  QLabel* _icon = nullptr;
  QSpacerItem* _iconSlot = nullptr;
  QPointF _offset;
};

}  // namespace pos
