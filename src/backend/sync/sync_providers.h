#pragma once

#include "backend/sync/sync_service.h"
#include "platform/provider_container.h"

#include <memory>

namespace backend {

// The one SyncService, over the API client of `apiHttpClientProvider` and the
// database of `appDatabaseProvider`.
extern platform::FutureProvider<std::shared_ptr<SyncService>> syncServiceProvider;

// Created by its first read; from then on it follows `isLoggedInProvider`
// (the current value at once): true starts the background synchronisation,
// false stops it. Its value means nothing.
extern platform::Provider<bool> syncBackgroundManagerProvider;

}  // namespace backend
