#pragma once

#include "shell/app_root_controller.h"

namespace shell {

// How the root reaches the real login state and synchronisation service.
SyncAccess defaultSyncAccess();

}  // namespace shell
