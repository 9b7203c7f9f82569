#pragma once

// The session and company a synchronisation cycle began with. The cycle
// looks before each request, each upload, each stored answer and its time
// stamp whether they still hold; once a logout (SessionTicket), another user
// or another company has taken the stored session, it sends, stores and
// stamps nothing more. The moment the session changes so, the owner stops
// for good (a session that comes back later does not make it hold again):
// its requests on their way are cancelled and none of them is repeated.
#include "backend/session_events.h"

#include <QString>

#include <memory>
#include <stdexcept>

namespace backend {

class CancelToken;
struct RequestOptions;

// Thrown where a cycle finds that its session or company no longer holds.
class CycleStopped : public std::runtime_error {
 public:
  CycleStopped() : std::runtime_error("la sesión o la empresa del ciclo cambió") {}
};

class CycleOwner {
 public:
  // The session stored now ("000" when it names no company).
  static CycleOwner ofSession();
  CycleOwner(QString user, QString company);

  const QString& user() const { return _user; }
  const QString& company() const { return _company; }
  // No logout since, and the stored session has been this user's in this
  // company all along.
  bool holds() const;
  // Throws CycleStopped when the owner no longer holds.
  void check() const;
  // Stops the owner for good, as a change of the session would (the
  // program's quit): nothing more is sent, a GET on its way ends at once,
  // and a post on its way runs to its answer, which is stored.
  void stop() const;
  // Sends `request` as this user of this company, whatever the session
  // holds by then (also when it is repeated), and ends it with the owner: a
  // stop cancels it (its own cancel token follows), so it is not repeated,
  // and a GET on its way ends at once (a post runs to its answer, which
  // tells whether the back end took the record).
  void claim(RequestOptions& request) const;

 private:
  SessionTicket _ticket;
  QString _user;
  QString _company;
  // Cancelled once the owner no longer holds; shared by its copies.
  std::shared_ptr<CancelToken> _stop;
};

}  // namespace backend
