#pragma once

#include "backend/http_client.h"
#include "backend/sync/cycle_owner.h"

#include <QString>

#include <functional>

namespace backend {

class SyncStore;

// What one upload of a cycle works with: the store, the API client, the
// session and company of the cycle and the progress hook. An upload takes
// only records of the cycle's company, posts each under that company, and
// posts no further record once the owner no longer holds (the answer to a
// record already posted is still stored: it tells whether the back end has it).
struct UploadContext {
  SyncStore& store;
  HttpClient& http;
  const CycleOwner& owner;
  std::function<void()> progress;

  const QString& company() const { return owner.company(); }
  // Posts `body` to `path` under the cycle's user and company.
  QCoro::Task<Response> post(const QString& path, Json body) const {
    RequestOptions request;
    request.method = QStringLiteral("POST");
    request.path = path;
    request.body = std::move(body);
    owner.claim(request);
    return http.fetch(std::move(request));
  }
};

}  // namespace backend
