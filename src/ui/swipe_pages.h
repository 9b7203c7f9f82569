#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <vector>

class QVariantAnimation;

namespace ui {

// Pages side by side, one in view: a horizontal drag (mouse or touch) moves
// them with the pointer and, when released, they settle on the nearest page,
// or on the neighbour once the drag went a quarter of the width. `animateTo`
// moves there by code. While they move, `positionChanged` tells the position
// in pages (0.0 for the first); `currentChanged` tells the page they are on or
// moving to, as soon as it changes; `settled` tells the page they came to rest
// on. A drag that starts on a button takes the press away from it, so that
// nothing is clicked by a swipe; controls that drag sideways themselves (text
// fields, sliders, spin boxes) keep their drags.
class SwipePages : public QWidget {
  Q_OBJECT
 public:
  explicit SwipePages(QWidget* parent = nullptr);
  ~SwipePages() override;

  void addPage(QWidget* page);
  // Puts `page` in place of page `index`; returns the old page (now without parent).
  QWidget* replacePage(int index, QWidget* page);
  QWidget* page(int index) const;
  int count() const { return static_cast<int>(_pages.size()); }

  // The page at rest (the last settled one).
  int currentIndex() const { return _current; }
  // The page they are on or moving to.
  int targetIndex() const { return _target; }
  double position() const { return _position; }
  // Moves to `index` with an animation, or at once when `animated` is false.
  void animateTo(int index, bool animated = true);

  static constexpr int kSettleMs = 250;

 signals:
  void positionChanged(double position);
  void currentChanged(int index);
  void settled(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setPosition(double position);
  void setTarget(int index);
  void layoutPages();
  void finishDrag();

  std::vector<QWidget*> _pages;
  double _position = 0;
  int _current = 0;
  int _target = 0;
  QVariantAnimation* _animation;
  // A press inside the pages, and whether it became a drag.
  bool _pressed = false;
  bool _dragging = false;
  QPoint _pressGlobal;
  double _pressPosition = 0;
  QPointer<QWidget> _pressTarget;
  bool _cancellingPress = false;
};

}  // namespace ui
