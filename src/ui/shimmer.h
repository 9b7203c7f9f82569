#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QWidget>

class QVariantAnimation;

namespace ui {

// The shimmer placeholder: its skeleton shapes are painted with a light band
// that sweeps across the whole placeholder while it is shown.
class Shimmer : public QWidget {
  Q_OBJECT
 public:
  Shimmer(QWidget* content, const QColor& baseColor, const QColor& highlightColor, QWidget* parent = nullptr);

  // The brush of the sweep at `phase` (0..1) over a placeholder of `width`:
  // base colour with a highlight band centred at (2 * phase - 0.5) * width.
  static QLinearGradient gradient(double width, double phase, const QColor& base, const QColor& highlight);
  QLinearGradient currentGradient() const;

  double phase() const { return _phase; }
  static constexpr int kPeriodMs = 1500;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QColor _base;
  QColor _highlight;
  double _phase = 0;
  QVariantAnimation* _animation;
};

// One grey shape of a skeleton, painted with the sweep of the Shimmer above it.
class SkeletonShape : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { fill, outline };
  // A filled bar of a fixed size (a size component of 0 leaves it free).
  SkeletonShape(int width, int height, QWidget* parent = nullptr);
  // An outlined box around `content`: border width 1, corner `radius`, inner space `padding`.
  SkeletonShape(QWidget* content, double radius, int padding, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind _kind;
  double _radius = 0;
};

}  // namespace ui
