#pragma once

// The synchronisation's endpoints on the fake back end over a small in-memory
// model: the catalogue ("/CatalogosService/<endpoint>", records under
// "registros"), the three uploads (customers, orders, sales) and the product
// images. Tests script faults with `setCatalogueReply` or with the back end's
// own `script`/`answer`, which replace a route.
#include "fake_backend.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace fakebackend {

inline constexpr const char* kCustomerUploadPath = "/Cxcp11/saveRegistro";
inline constexpr const char* kOrderUploadPath = "/Cxcp30/saveRegistro";
inline constexpr const char* kSaleUploadPath = "/Cxcp25/saveRegistro";
inline constexpr const char* kImagePath = "/Map/imageViewer";
inline constexpr const char* kCataloguePrefix = "/CatalogosService/";

// The 17 catalogue endpoints, in download order.
inline constexpr const char* kCatalogueEndpoints[] = {
    "periodos",      "cajas",          "bodegas",          "productos",   "precios",     "precios2",
    "existencias",   "impuestos",      "tipoPrecio",       "tiposClientes", "subtiposClientes", "tipoIden",
    "terminosCxc",   "formasPago",     "clientes",         "clientes2",   "ingredientes"};

class SyncRoutes {
 public:
  // Installs the routes on `backend`, which must outlive this object's routes
  // (the routes share the model, so this object may go first).
  explicit SyncRoutes(FakeBackend& backend);

  // The records of one endpoint ("productos"); answered as {"success":true,"registros":[...]}.
  void setRecords(const std::string& endpoint, const Json& records);
  // A fixed answer for one endpoint in place of its records (a fault); cleared by setRecords.
  void setCatalogueReply(const std::string& endpoint, Reply reply);
  // The bytes of an image by its number ("id").
  void setImage(const std::string& id, std::string bytes);

 private:
  struct Model {
    std::mutex mutex;
    // endpoint -> answer body, shared with the answers on their way out
    std::map<std::string, std::shared_ptr<const std::string>> bodies;
    std::map<std::string, Reply> faults;        // endpoint -> fixed answer
    std::map<std::string, std::string> images;  // id -> bytes
    int nextCustomer = 1;
    int nextOrder = 5000;
  };
  std::shared_ptr<Model> _model = std::make_shared<Model>();
};

}  // namespace fakebackend
