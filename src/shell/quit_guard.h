#pragma once

#include "backend/api_client.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class QDialog;
class QTimer;
class QWidget;

namespace shell {

// The program's quit, as a close of its window asks for it (the window's
// close box, or the runner's quit on a signal or at the end of a session).
// The close stops all sending (platform::ProgramQuit::begin). When a send
// is on its way, a record posted whose answer alone tells whether the back
// end took it, the window stays and says that it finishes a send to the
// back end, and closes once that answer is stored, or once `bound` has
// passed without it: the record then stays as it is, the next start posts
// it again, and the log says so. A close asked for again meanwhile asks
// whether to end now, which leaves the record the same way.
class QuitGuard : public QObject {
  Q_OBJECT
 public:
  // The longest any post waits for its answer: the quit waits no longer.
  static constexpr std::chrono::milliseconds kDefaultBound = backend::ApiClient::kTimeout;

  // Watches the closes of `window`; lives as long as `owner`.
  QuitGuard(QWidget* window, QObject* owner, std::chrono::milliseconds bound = kDefaultBound);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void startWaiting();
  void askToEndNow();
  // Closes the window for good, after `logLine`.
  void end(const QString& logLine);
  void placeNotice();

  QPointer<QWidget> _window;
  std::chrono::milliseconds _bound;
  QTimer* _deadline;
  QPointer<QWidget> _notice;
  QPointer<QDialog> _question;
  bool _waiting = false;
  bool _ending = false;
};

}  // namespace shell
