#pragma once

#include "backend/api_client.h"
#include "platform/program_quit.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <vector>

#include <QWidget>

class QDialog;
class QLabel;
class QTimer;

namespace shell {

// What the quit shows over the whole of its window while it waits: what it
// waits for, in words, and a busy bar. It keeps the window's size.
class QuitCover : public QWidget {
  Q_OBJECT
 public:
  // A send on its way to the back end; room on the disk for what the back
  // end accepted.
  enum class Reason { posts, room };

  explicit QuitCover(QWidget* window);
  void say(Reason reason);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* _title;
  QLabel* _detail;
  QWidget* _busy;
};

// The program's quit, as a close of its window asks for it (the window's
// close box, or the runner's quit on a signal or at the end of a session).
// The close stops all sending (platform::ProgramQuit::begin). When a send
// is on its way, a record posted whose answer alone tells whether the back
// end took it, the window stays and says that it finishes a send to the
// back end, and closes once that answer is stored, or once `bound` has
// passed without it: the record then stays as it is, the next start posts
// it again, and the log says so. The log says how each send ended
// (platform::ProgramQuit::Ending). What the back end accepted and the disk
// had no room for (db::KeptStates, an answer of the quit's own sends or of
// earlier ones) holds the quit the same way, within the same bound: the
// window asks for room on the disk and closes once it is written. A close
// asked for again meanwhile asks whether to end now, which leaves the
// record the same way. The question and the log say what becomes of each
// record in the words of what holds it (ProgramQuit::CutShort: an upload's
// is posted again, a cash close stays unconfirmed). While the quit waits,
// what is under its cover takes nothing: no key, no scanned code, nothing
// from a screen reader (ui::coverForReaders).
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
  // What the quit waits for.
  enum class Wait { nothing, posts, room };

  void startWaiting(Wait wait);
  // The last send on its way ended.
  void afterThePosts();
  void waitForRoom();
  void tellEnding(platform::ProgramQuit::Ending ending, const QString& words);
  void showCover();
  // Everything of the window but the cover and the question takes nothing
  // from now on.
  void blockUnderCover();
  void keepBlocked(QObject* watched);
  void askToEndNow();
  // Closes the window for good, after `logLine`.
  void end(const QString& logLine);

  QPointer<QWidget> _window;
  std::chrono::milliseconds _bound;
  QTimer* _deadline;
  QPointer<QuitCover> _cover;
  QPointer<QDialog> _question;
  std::vector<QPointer<QWidget>> _blocked;
  Wait _wait = Wait::nothing;
  bool _ending = false;
};

}  // namespace shell
