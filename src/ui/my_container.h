#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QPainterPath;

namespace ui {

struct ThemeData;

enum class BoxShape { rectangle, circle };

// A border: a width and colour on the chosen sides.
struct MyBorder {
  double width = 1;
  QColor color;
  bool left = true;
  bool top = true;
  bool right = true;
  bool bottom = true;

  static MyBorder all(double width, const QColor& color) { return MyBorder{width, color}; }
  static MyBorder topOnly(double width, const QColor& color) { return MyBorder{width, color, false, true, false, false}; }
  // Room the border takes inside the box.
  QMargins insets() const;

  bool operator==(const MyBorder&) const = default;
};

// The settings of a MyContainer, all fixed at construction.
struct MyContainerOptions {
  std::optional<int> width;
  std::optional<int> height;
  std::optional<QMargins> margin;
  std::optional<QMargins> padding;     // wins over paddingAll
  std::optional<int> paddingAll;       // 16 when neither is given
  std::optional<QColor> color;         // the base theme's card colour when not given
  BoxShape shape = BoxShape::rectangle;
  bool enableBorderRadius = true;
  std::optional<double> borderRadiusAll;  // 4 when not given
  bool bordered = false;
  std::optional<MyBorder> border;      // when bordered; else width 1 on all sides in borderColor
  std::optional<QColor> borderColor;   // the base theme's divider colour when not given
  bool clip = false;                   // clip the content to the box's shape
  std::function<void()> onTap;
};

// What a MyContainer draws, resolved from its settings and a theme.
struct ContainerDecoration {
  QMargins margin;
  QColor fill;
  std::optional<double> cornerRadius;  // none: square corners (or a circle)
  std::optional<MyBorder> border;
  QMargins padding;
  BoxShape shape = BoxShape::rectangle;
  bool clip = false;
  bool tappable = false;
  std::optional<double> tapRadius;     // corner radius of the tap target; none for a circle

  bool operator==(const ContainerDecoration&) const = default;
};

// The kit's general box: fill, border, rounded corners or a circle, optional
// clipping and tap action. Colours not given follow the base theme in force
// when the box is drawn.
class MyContainer : public QWidget {
  Q_OBJECT
 public:
  explicit MyContainer(QWidget* content = nullptr, MyContainerOptions options = {}, QWidget* parent = nullptr);

  static ContainerDecoration resolve(const MyContainerOptions& options, const ThemeData& theme);
  ContainerDecoration decoration() const;
  QWidget* content() const { return _content; }
  const MyContainerOptions& options() const { return _options; }

 signals:
  void tapped();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void tap();

  QWidget* _content;
  MyContainerOptions _options;
};

// Paints a resolved decoration into `box` (the rectangle inside the margin).
void paintDecoration(QPainter& painter, const QRectF& box, const ContainerDecoration& decoration);
// The outline of a decorated box.
QPainterPath decorationPath(const QRectF& box, const ContainerDecoration& decoration);

}  // namespace ui
