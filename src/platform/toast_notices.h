#pragma once

#include "notices.h"

#include <QObject>
#include <QPointer>

class QFrame;
class QWidget;

namespace platform {

// Notices as a toast over the host window, at its top or bottom edge, gone
// after the notice's duration. A new notice replaces the one shown. The host
// does not own this object (it may be held by the ServiceLocator); it only
// stops showing notices once the host is gone.
class ToastNotices : public QObject, public Notices {
  Q_OBJECT
 public:
  explicit ToastNotices(QWidget* host, QObject* parent = nullptr);
  ~ToastNotices() override;

  void show(const Notice& notice) override;

  // The toast on screen, if any (tests).
  QFrame* current() const { return _toast; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  QPointer<QWidget> _host;
  QPointer<QFrame> _toast;
  Notice::Position _position = Notice::Position::Bottom;
};

}  // namespace platform
