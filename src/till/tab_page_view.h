#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class QVariantAnimation;

namespace till {

// The pages of a tab shell side by side, one filling the view. A horizontal
// drag (with the mouse, or a finger through the mouse events Qt makes of
// touches) moves them with the pointer and, when let go, they settle on the
// nearest page; `animateTo` slides to a page. `positionChanged` follows every
// movement (in pages, fractional while moving), `currentChanged` every change
// of the page the view is on or moving to.
class TabPageView : public QWidget {
  Q_OBJECT
 public:
  explicit TabPageView(QWidget* parent = nullptr);
  ~TabPageView() override;

  void addPage(QWidget* page);
  int count() const { return static_cast<int>(_pages.size()); }
  QWidget* page(int index) const { return _pages.at(static_cast<size_t>(index)); }

  int currentIndex() const { return _current; }
  double position() const { return _position; }

  // Makes `index` the current page at once and slides to it.
  void animateTo(int index);

 signals:
  void currentChanged(int index);
  void positionChanged(double position);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setPosition(double position);
  void layoutPages();
  void stopAnimation();

  std::vector<QWidget*> _pages;
  int _current = 0;
  double _position = 0;
  QPointer<QVariantAnimation> _animation;

  // A press inside the view, and whether it became a drag of the pages.
  bool _tracking = false;
  bool _dragging = false;
  bool _cancelling = false;
  QPoint _pressGlobal;
  double _dragStart = 0;
  QPointer<QWidget> _pressed;
};

}  // namespace till
