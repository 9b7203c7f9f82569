#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QPointer>

#include <functional>
#include <optional>

class QGraphicsDropShadowEffect;

namespace ui {

enum class MyButtonType { elevated };

// The interaction state a button is drawn in.
struct ButtonState {
  bool enabled = true;
  bool pressed = false;
  bool hovered = false;
  bool focused = false;
};

// How a button looks in one state.
struct ButtonLook {
  QColor background;
  double elevation = 0;
  QColor shadowColor;
  QColor overlayColor;  // drawn over the background while hovered, pressed or focused
  bool showOverlay = false;

  bool operator==(const ButtonLook&) const = default;
};

// The kit's elevated button: a rounded box with any content. Without an
// action it is disabled: faded background, no elevation, cannot be pressed.
class MyButton : public QAbstractButton {
  Q_OBJECT
 public:
  using Action = std::function<void()>;

  MyButton(const QColor& backgroundColor, QWidget* child, Action onPressed, QMargins padding, double borderRadius,
           double elevation, std::optional<QColor> splashColor = std::nullopt, QWidget* parent = nullptr);

  // Stretched over the whole width of the row it is placed in; padding 24 at
  // the sides and 16 above and below unless given.
  static MyButton* block(const QColor& backgroundColor, QWidget* child, Action onPressed, double borderRadius,
                         double elevation, std::optional<QMargins> padding = std::nullopt,
                         std::optional<QColor> splashColor = std::nullopt);
  static QMargins blockDefaultPadding() { return QMargins(24, 16, 24, 16); }

  // The look in `state`: background at alpha 100 and elevation 0 while
  // disabled; elevation x2 pressed, x1.5 hovered; the shadow in the
  // background colour; overlay `splashColor` or else `onPrimary` at alpha 36.
  static ButtonLook resolveLook(const QColor& backgroundColor, double elevation, std::optional<QColor> splashColor,
                                const QColor& onPrimary, const ButtonState& state);

  ButtonState currentState() const;
  ButtonLook currentLook() const;
  bool isBlock() const { return _block; }
  MyButtonType buttonType() const { return MyButtonType::elevated; }
  QMargins padding() const { return _padding; }
  double borderRadius() const { return _borderRadius; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void refreshLook();

  QColor _background;
  QWidget* _child;
  Action _action;
  QMargins _padding;
  double _borderRadius;
  double _elevation;
  std::optional<QColor> _splashColor;
  bool _block = false;
  bool _hovered = false;
  QPointer<QGraphicsDropShadowEffect> _shadow;  // the widget owns it; gone if replaced
};

// The accessible name a control takes from its content: the text of the
// first label inside `content` (or of `content` itself).
QString contentText(const QWidget* content);

}  // namespace ui
