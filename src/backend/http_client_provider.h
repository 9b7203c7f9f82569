#pragma once

#include "http_client.h"
#include "session_header_hook.h"

#include "platform/provider_container.h"

#include <memory>

namespace backend {

// Base options of a service client on `baseUrl` with all three time-outs set
// to `timeout`, and the default headers from the session stored now.
BaseOptions createBaseOptions(const QString& baseUrl, Millis timeout);

// Empties the client's chain and installs the session-header hook,
// ApiInterceptor and the retry interceptor, in that order.
void configureCommonInterceptors(HttpClient& client, SessionHeaderHook::Identity identity);

// Time-outs of the provider clients, and the longer ones that the
// synchronisation gives its requests for the six large tables (on those
// requests alone; the clients keep theirs).
inline constexpr Millis kServiceTimeout{40000};
inline constexpr Millis kLargeDownloadTimeout{180000};

// The provider container's API and report clients (40 s), built on first
// read and kept for the run.
extern platform::Provider<std::shared_ptr<HttpClient>> apiHttpClientProvider;
extern platform::Provider<std::shared_ptr<HttpClient>> reportHttpClientProvider;

}  // namespace backend
