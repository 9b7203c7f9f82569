#pragma once

#include <QObject>

namespace backend {

// Tells what keeps company data in memory (the order area's products flow and
// order in progress) that the session left its company: after a successful
// company switch and at a logout.
//
// It also counts the logouts of the run, so that a back-end flow begun before
// one (a login, a company switch) learns after each wait that its session has
// ended (SessionTicket) and writes nothing more: a late answer never puts a
// logged-out user's session back.
//
// And it tells, at once, of every write of the stored session (AuthStorage),
// so that work bound to a session (a synchronisation cycle) stops the moment
// it no longer holds.
class SessionEvents : public QObject {
  Q_OBJECT
 public:
  static SessionEvents& instance();

  void announceSessionMoved() { emit sessionMoved(); }
  // A logout: every ticket taken before it has ended.
  void countLogout() { ++_logouts; }
  quint64 logouts() const { return _logouts; }
  void announceSessionChanged() { emit sessionChanged(); }

 signals:
  void sessionMoved();
  // Emitted during the write, on the UI thread: a listener does nothing there
  // that waits or writes the session again.
  void sessionChanged();

 private:
  quint64 _logouts = 0;
};

// Taken when a flow that writes the session starts; `ended()` is true once a
// logout has come since.
class SessionTicket {
 public:
  SessionTicket() : _logouts(SessionEvents::instance().logouts()) {}
  bool ended() const { return SessionEvents::instance().logouts() != _logouts; }

 private:
  quint64 _logouts;
};

}  // namespace backend
