#include "backend/sync/sync_events.h"

namespace backend {

SyncEvents& SyncEvents::instance() {
  static SyncEvents* events = new SyncEvents();  // lives until the process ends
  return *events;
}

}  // namespace backend
