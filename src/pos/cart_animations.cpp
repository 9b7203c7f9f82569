/*
 * Draws the moving parts of the cart: a fade applied to any widget, and the pay button's content
 * with its travelling icon. Both listen to animations they do not own and read the current value
 * first, so a widget built halfway through joins at the right point. The icon's place is worked
 * out in one method, run on resize, move and animation steps.
 */
#include "pos/cart_animations.h"

#include "ui/my_text.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVariantAnimation>

namespace pos {

void followFade(QWidget* widget, QVariantAnimation* fade) {
  // A stopped fade will send no finished signal, so an effect installed now would never be taken
  // off.
  if (!widget || !fade || fade->state() == QAbstractAnimation::Stopped) return;
  auto* effect = new QGraphicsOpacityEffect(widget);
  effect->setOpacity(fade->currentValue().toDouble());
  widget->setGraphicsEffect(effect);
  QObject::connect(fade, &QVariantAnimation::valueChanged, effect,
                   [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
  // Removing the effect also deletes it, which ends the valueChanged connection bound to it.
  QObject::connect(fade, &QAbstractAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
}

PayButtonContent::PayButtonContent(const QString& caption, const QColor& color, QVariantAnimation* animation,
                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("payButtonContent"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch();
  // The spacer holds the icon's place beside the caption; its geometry gives the resting point.
  _iconSlot = new QSpacerItem(kIconSize, kIconSize, QSizePolicy::Fixed, QSizePolicy::Fixed);
  layout->addItem(_iconSlot);
  layout->addWidget(ui::MyText::bodyLarge(caption, {.color = color, .fontWeight = 700}));
  layout->addStretch();
  // Outside the layout, so that it can travel over the caption.
  _icon = new QLabel(this);
  _icon->setObjectName(QStringLiteral("payIcon"));
  _icon->setPixmap(platform::Icons::pixmap(platform::Icons::Cart, kIconSize, color));
  _icon->setFixedSize(kIconSize, kIconSize);
  _icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (animation) {
    _offset = animation->currentValue().toPointF();
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      _offset = value.toPointF();
      _placeIcon();
    });
  }
}

QPoint PayButtonContent::iconPosition() const { return _icon->pos(); }

void PayButtonContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _placeIcon();
}

void PayButtonContent::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // The icon sits on the parent, so it does not move along with this content by itself.
  _placeIcon();
}

void PayButtonContent::_placeIcon() {
  // The button centres this content at its own width: the icon lives on the
  // button, so that it can travel over all of it.
  QWidget* host = parentWidget() ? parentWidget() : this;
  if (_icon->parentWidget() != host) {
    _icon->setParent(host);
    _icon->show();
  }
  // Brings the spacer's geometry up to date before it is read.
  layout()->activate();
  const QRect slot = _iconSlot->geometry();
  const QPoint home = mapTo(host, QPoint(slot.left(), slot.top() + (slot.height() - kIconSize) / 2));
  // The offset counts icon widths: 15.0 across moves the icon 15 × 22 = 330 pixels from its
  // resting point.
  _icon->move(home + QPoint(qRound(_offset.x() * kIconSize), qRound(_offset.y() * kIconSize)));
  _icon->raise();
}

}  // namespace pos
