#pragma once

#include <QEasingCurve>
#include <QStackedWidget>

class QParallelAnimationGroup;

namespace ui {

// A page view: a stack of full-width pages that slides from one page to
// another (the new page comes in from the side it lies on) and reports the
// page once it has arrived. Hidden, it changes page at once.
class SlidingPages : public QStackedWidget {
  Q_OBJECT
 public:
  explicit SlidingPages(int durationMs, const QEasingCurve& curve, QWidget* parent = nullptr);

  // The "ease" curve of the platform's page transitions: cubic (0.25, 0.1, 0.25, 1).
  static QEasingCurve ease();

  // Slides to page `index`; arrived(index) follows when it stands there. A
  // slide under way is finished first.
  void slideTo(int index);
  bool isSliding() const;

 signals:
  void arrived(int index);

 private:
  void _finish();

  int _durationMs;
  QEasingCurve _curve;
  QParallelAnimationGroup* _slide = nullptr;
  int _target = -1;
};

}  // namespace ui
