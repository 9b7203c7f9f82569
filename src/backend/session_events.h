#pragma once

#include <QObject>

namespace backend {

// Tells what keeps company data in memory (the order area's products flow and
// order in progress) that the session left its company: after a successful
// company switch and at a logout.
class SessionEvents : public QObject {
  Q_OBJECT
 public:
  static SessionEvents& instance();

  void announceSessionMoved() { emit sessionMoved(); }

 signals:
  void sessionMoved();
};

}  // namespace backend
