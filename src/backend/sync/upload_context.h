#pragma once

#include <QString>

#include <functional>

namespace backend {

class HttpClient;
class SyncStore;

// What one upload of a cycle works with: the store, the API client, the
// company of the cycle and the progress hook.
struct UploadContext {
  SyncStore& store;
  HttpClient& http;
  QString company;
  std::function<void()> progress;
};

}  // namespace backend
