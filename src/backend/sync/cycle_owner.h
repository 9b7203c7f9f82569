#pragma once

// The session and company a synchronisation cycle began with. The cycle
// looks before each request, each upload, each stored answer and its time
// stamp whether they still hold; once a logout (SessionTicket), another user
// or another company has taken the stored session, it sends, stores and
// stamps nothing more.
#include "backend/session_events.h"

#include <QString>

#include <stdexcept>

namespace backend {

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
  CycleOwner(QString user, QString company) : _user(std::move(user)), _company(std::move(company)) {}

  const QString& user() const { return _user; }
  const QString& company() const { return _company; }
  // No logout since, and the stored session is still this user's in this company.
  bool holds() const;
  // Throws CycleStopped when the owner no longer holds.
  void check() const;
  // Sends `request` as this user of this company, whatever the session
  // holds by then (also when it is repeated).
  void claim(RequestOptions& request) const;

 private:
  SessionTicket _ticket;
  QString _user;
  QString _company;
};

}  // namespace backend
