#pragma once

#include "notices.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <deque>
#include <vector>

class QFrame;
class QWidget;

namespace platform {

// Notices as toasts over the host window, at its top or bottom edge, each
// gone after its own duration. A notice that comes while others are shown
// joins them at its edge, one above the other in the order they came (the
// newest nearest the bottom edge, or farthest from the top one), so that
// none hides another. At most `kMaxShown` are shown at once; the ones that
// come beyond wait and show, for their whole duration, as the ones shown go.
// A notice already shown or waiting, said again, is not doubled: the one
// shown goes and it shows anew as the newest. The host does not own this
// object (it may be held by the ServiceLocator); it only stops showing
// notices once the host is gone. A toast takes no tap: what lies under it
// gets it. The stacks keep clear of the main actions shown
// (`keepClearOfNotices`): the bottom one above those in the host's lower
// half, the top one below those in its upper half, placed anew as they show,
// go or move.
class ToastNotices : public QObject, public Notices {
  Q_OBJECT
 public:
  static constexpr int kMaxShown = 3;

  explicit ToastNotices(QWidget* host, QObject* parent = nullptr);
  ~ToastNotices() override;

  void show(const Notice& notice) override;

  // The toasts on screen, oldest first (tests).
  QList<QFrame*> shown() const;
  // The newest toast on screen, if any (tests).
  QFrame* current() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Shown {
    QPointer<QFrame> toast;
    Notice notice;
  };

  void present(const Notice& notice);
  // After a toast went: the rest close up and the waiting ones come in.
  void settle();
  void place();

  QPointer<QWidget> _host;
  std::vector<Shown> _shown;  // oldest first
  std::deque<Notice> _waiting;
  bool _watching = false;     // the application's events are watched for main actions
  bool _placeQueued = false;  // a place() asked by a main action is on its way
};

}  // namespace platform
