#pragma once

#include <QObject>

namespace platform {

// The program's end as the work that must reach its own end sees it. A send
// whose answer alone tells whether the back end took a record holds the quit
// from before its post until that answer is stored (`hold()`): the quit lets
// every hold go before the program ends, within its bound. `begin()` tells
// `quitting`, so that nothing sends anything more. On the UI thread only.
class ProgramQuit : public QObject {
  Q_OBJECT
 public:
  // Held while it lives; moved, the new one holds.
  class Hold {
   public:
    Hold();
    ~Hold();
    Hold(Hold&& other) noexcept : _held(other._held) { other._held = false; }
    Hold& operator=(Hold&&) = delete;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    bool _held = true;
  };

  static ProgramQuit& instance();
  static Hold hold() { return Hold(); }

  // The holds there are now.
  int holds() const { return _holds; }
  // The quit begins: `quitting` is told (again at every call).
  void begin();

 signals:
  // Nothing is to be sent from now on; a send already on its way goes on to
  // its answer.
  void quitting();
  // The last hold went. Told from the event loop, once the work that held it
  // has gone on to its next wait.
  void released();

 private:
  int _holds = 0;
};

}  // namespace platform
