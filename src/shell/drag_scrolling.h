#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace shell {

// The root's scroll behaviour: on Windows, lists and pages below the root also
// scroll when dragged with the mouse (touch, pen and touchpad scroll anyway).
// Elsewhere Qt's standard behaviour stays unchanged.
class DragScrolling : public QObject {
  Q_OBJECT
 public:
  // `enabled`: whether mouse dragging scrolls (platformDefault() in the program).
  DragScrolling(QWidget* root, bool enabled);
  ~DragScrolling() override;

  static bool platformDefault();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> _root;
  bool _enabled;
};

}  // namespace shell
