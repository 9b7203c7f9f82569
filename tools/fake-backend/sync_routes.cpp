/*
 * Serves requests from one mutex-guarded model that the setters may change between requests, so a
 * new value shows from the next request on. A catalogue answer is the endpoint's fault if set,
 * else its records, else an empty list. Uploads are acknowledged without reading the request.
 */
#include "sync_routes.h"

namespace fakebackend {

SyncRoutes::SyncRoutes(FakeBackend& backend) {
  // Handlers hold this shared_ptr copy; naming _model inside them would capture this and dangle
  // once the object is gone.
  auto model = _model;
  for (const char* endpoint : kCatalogueEndpoints) {
    const std::string name = endpoint;
    backend.on("GET", kCataloguePrefix + name, [model, name](const LoggedRequest&) {
      std::lock_guard lock(model->mutex);
      if (auto fault = model->faults.find(name); fault != model->faults.end()) return fault->second;
      auto body = model->bodies.find(name);
      Reply reply;
      if (body != model->bodies.end()) {
        // Copies only the pointer; setRecords swaps in a new string, so this reply keeps its old
        // text.
        reply.keptBody = body->second;
      } else {
        reply.body = R"({"success":true,"registros":[]})";
      }
      return reply;
    });
  }
  backend.on("POST", kCustomerUploadPath, [model](const LoggedRequest&) {
    std::lock_guard lock(model->mutex);
    char code[16];
    // Gives C0001, then C0002; past C9999 the code simply grows wider.
    std::snprintf(code, sizeof code, "C%04d", model->nextCustomer++);
    return Reply::json(Json{{"success", true}, {"codigo", code}, {"mensaje", "Cliente registrado"}});
  });
  backend.on("POST", kOrderUploadPath, [model](const LoggedRequest&) {
    std::lock_guard lock(model->mutex);
    return Reply::json(
        Json{{"success", true}, {"documento", std::to_string(model->nextOrder++)}, {"mensaje", "Orden registrada"}});
  });
  backend.on("POST", kSaleUploadPath, [](const LoggedRequest&) {
    return Reply::json(Json{{"success", true}, {"mensaje", "Venta registrada"}});
  });
  backend.on("GET", kImagePath, [model](const LoggedRequest& request) {
    std::lock_guard lock(model->mutex);
    auto image = model->images.find(request.param("id"));
    if (image == model->images.end()) return Reply::empty(404);
    return Reply::bytes(image->second);
  });
}

void SyncRoutes::setRecords(const std::string& endpoint, const Json& records) {
  // Serialised before locking, so a large dump doesn't hold up the handlers.
  auto body = std::make_shared<const std::string>(Json{{"success", true}, {"registros", records}}.dump());
  std::lock_guard lock(_model->mutex);
  // A leftover fault would hide the new records, since handlers look there first.
  _model->faults.erase(endpoint);
  _model->bodies[endpoint] = std::move(body);
}

void SyncRoutes::setCatalogueReply(const std::string& endpoint, Reply reply) {
  std::lock_guard lock(_model->mutex);
  _model->faults[endpoint] = std::move(reply);
}

void SyncRoutes::setImage(const std::string& id, std::string bytes) {
  std::lock_guard lock(_model->mutex);
  _model->images[id] = std::move(bytes);
}

}  // namespace fakebackend
