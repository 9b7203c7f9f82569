#include "backend/session_events.h"

namespace backend {

SessionEvents& SessionEvents::instance() {
  static SessionEvents* events = new SessionEvents();  // lives until the process ends
  return *events;
}

}  // namespace backend
