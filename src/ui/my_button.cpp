/*
 * Draws a rounded push button whose look is computed from its interaction state rather than
 * stored. Hover, press, focus, enabled and palette changes lead to refreshLook, which updates the
 * shadow effect and schedules a repaint; paintEvent then computes the look again for the fill and
 * overlay. Both go through currentLook, so shadow and fill follow the same rules. A click runs the
 * action given at construction, and having no action is what disables the button.
 */
#include "my_button.h"

#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace ui {

// Tries the widget itself as a label, then its first label descendant at any depth, then its
// accessible name. Null content gives an empty string, and so does a label without text, since the
// search stops at the first label.
QString contentText(const QWidget* content) {
  if (!content) return {};
  if (auto* label = qobject_cast<const QLabel*>(content)) return label->text();
  if (auto* label = content->findChild<QLabel*>()) return label->text();
  return content->accessibleName();
}

MyButton::MyButton(const QColor& backgroundColor, QWidget* child, Action onPressed, QMargins padding,
                   double borderRadius, double elevation, std::optional<QColor> splashColor, QWidget* parent)
    : QAbstractButton(parent),
      _background(backgroundColor),
      _child(child),
      _action(std::move(onPressed)),
      _padding(padding),
      _borderRadius(borderRadius),
      _elevation(elevation),
      _splashColor(splashColor),
      _shadow(new QGraphicsDropShadowEffect(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(padding);
  layout->setSpacing(0);
  if (child) layout->addWidget(child, 0, Qt::AlignCenter);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Disabling sends a change event that already reaches refreshLook, so _shadow must be set before
  // this, as the initialiser list does.
  setEnabled(static_cast<bool>(_action));
  // Read once: a later change of the label's text does not alter the accessible name.
  setAccessibleName(contentText(child));
  setGraphicsEffect(_shadow);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Calling an empty std::function would throw.
    if (_action) _action();
  });
  connect(this, &QAbstractButton::pressed, this, &MyButton::refreshLook);
  connect(this, &QAbstractButton::released, this, &MyButton::refreshLook);
  refreshLook();
}

MyButton* MyButton::block(const QColor& backgroundColor, QWidget* child, Action onPressed, double borderRadius,
                          double elevation, std::optional<QMargins> padding, std::optional<QColor> splashColor) {
  auto* button = new MyButton(backgroundColor, child, std::move(onPressed), padding.value_or(blockDefaultPadding()),
                              borderRadius, elevation, splashColor);
  button->_block = true;
  // Replaces the fixed horizontal policy set by the constructor, which would keep the button at
  // its hint width.
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

ButtonLook MyButton::resolveLook(const QColor& backgroundColor, double elevation, std::optional<QColor> splashColor,
                                 const QColor& onPrimary, const ButtonState& state) {
  ButtonLook look;
  look.background = backgroundColor;
  look.shadowColor = backgroundColor;
  // A given splash colour keeps its own alpha; only the fallback is made translucent.
  if (splashColor) {
    look.overlayColor = *splashColor;
  } else {
    look.overlayColor = onPrimary;
    look.overlayColor.setAlpha(36);
  }
  // Returns before the overlay is decided, so a disabled button shows none even if it is hovered
  // or focused.
  if (!state.enabled) {
    look.background.setAlpha(100);
    look.elevation = 0;
    return look;
  }
  // Pressed is tested first because a button under the mouse is usually hovered too. With
  // elevation 4 the result is 8 pressed, 6 hovered and 4 at rest.
  if (state.pressed) {
    look.elevation = elevation * 2;
  } else if (state.hovered) {
    look.elevation = elevation * 1.5;
  } else {
    look.elevation = elevation;
  }
  look.showOverlay = state.pressed || state.hovered || state.focused;
  return look;
}

ButtonState MyButton::currentState() const {
  return ButtonState{isEnabled(), isDown(), _hovered, hasFocus()};
}

ButtonLook MyButton::currentLook() const {
  // The on-primary colour of the theme in force at the button's place: its palette.
  return resolveLook(_background, _elevation, _splashColor, palette().color(QPalette::HighlightedText), currentState());
}

void MyButton::refreshLook() {
  const ButtonLook look = currentLook();
  update();
  // The effect is deleted if another one is set on the widget, which leaves this pointer null.
  if (!_shadow) return;
  _shadow->setEnabled(look.elevation > 0);
  _shadow->setColor(look.shadowColor);
  // Elevation 4 gives a blur radius of 8 and a downward offset of 2.
  _shadow->setBlurRadius(look.elevation * 2);
  _shadow->setOffset(0, look.elevation / 2);
}

QSize MyButton::sizeHint() const {
  QSize size = layout() ? layout()->sizeHint() : QSize();
  // Keeps a target of at least 48 by 48, also when there is no layout and the size starts out
  // invalid.
  return size.expandedTo(QSize(48, 48));
}

QSize MyButton::minimumSizeHint() const { return sizeHint(); }

void MyButton::paintEvent(QPaintEvent*) {
  const ButtonLook look = currentLook();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), _borderRadius, _borderRadius);
  painter.fillPath(path, look.background);
  if (look.showOverlay) painter.fillPath(path, look.overlayColor);
}

void MyButton::enterEvent(QEnterEvent* event) {
  // Must be set before refreshLook, which reads it through currentState.
  _hovered = true;
  refreshLook();
  QAbstractButton::enterEvent(event);
}

void MyButton::leaveEvent(QEvent* event) {
  _hovered = false;
  refreshLook();
  QAbstractButton::leaveEvent(event);
}

void MyButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  // The palette matters because the fallback overlay colour comes from it.
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) refreshLook();
}

void MyButton::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  refreshLook();
}

void MyButton::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  refreshLook();
}

}  // namespace ui
