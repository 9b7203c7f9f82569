#pragma once

#include "orders/cliente_info.h"
#include "orders/customer_index.h"
#include "orders/product.h"
#include "orders/product_search.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace db {
class AppDatabase;
class LatestSearch;
}
namespace backend {
class ApiService;
class ConnectivityService;
}  // namespace backend
namespace platform {
class Ref;
}

namespace orders {

class OrderController;

// The state behind the products tab of the order area: the company's
// customers (searched in memory, on a worker), the customer the order is for with its
// price list, the salesperson's warehouse and the products that can be sold
// to that customer, a page at a time (ProductSearch). One controller serves
// the whole run: it is registered once, permanent, under `kTag`. When the
// session leaves its company (a company switch, a logout) it starts over
// (`reset`), and the products screen prepares it again.
class ProductsFlowController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kTag = "products_flow_controller";
  static constexpr int kCustomerSearchDelayMs = 400;

  ProductsFlowController();
  ~ProductsFlowController() override;

  // The run's controller, registering it on the first call.
  static ProductsFlowController& registered();

  // The products screen's start-up, after its first frame: the services from
  // the provider container, `init`, the order model's services and, while no
  // customer is known locally, one whole synchronisation and a reload.
  QCoro::Task<void> prepareForScreen(OrderController& order, platform::Ref ref);

  // Runs once after the start or a reset; later calls return at once.
  QCoro::Task<void> init(std::shared_ptr<backend::ApiService> apiService,
                         backend::ConnectivityService* connectivityService, std::shared_ptr<db::AppDatabase> db);
  QCoro::Task<void> reloadClientes();
  // After a synchronisation cycle that stored customers of the company: the
  // list is read again from the local table on the customer search's worker
  // (an empty read keeps the list as it is), the search shown runs again on
  // it, and the chosen customer stays chosen with its record read again; when
  // its price list changed, the products are asked again in the new one (the
  // order's lines keep their prices). A newer refresh, a reset or the
  // controller gone drops its answer.
  QCoro::Task<void> refreshClientes();
  // Filters the customers 400 ms after the last call; ignored before `init` finished.
  void buscarClientes(const QString& text);
  // The filter itself, at once. It runs on a worker of its own (the list is
  // read in memory, but it may hold any number of customers from the back
  // end); a newer filter, a new list of customers or a reset supersedes it,
  // and its result is never shown then. Completes when its result is shown,
  // or when it was superseded.
  QCoro::Task<void> filtrarClientes(QString text);
  // The wait after the last keystroke (the benchmark sets none).
  void setCustomerSearchDelay(std::chrono::milliseconds delay) { _customerSearchDelay = delay; }
  QCoro::Task<void> seleccionarCliente(ClienteInfo cliente);
  // Sets the product search text and starts the product query. Changes that
  // arrive together start one query, for the last text. The queries run on a
  // worker: a change supersedes the query still running (and a page more of
  // the text before), whose result is never shown.
  void updateSearch(const QString& text);
  // The first page of the products for the customer and the search text.
  // Completes when it is shown, or when something newer superseded it.
  QCoro::Task<void> buscarProductos();
  // The next page, appended; nothing when the last page was shorter, while a
  // first page or a page more is on its way, or when the search changed meanwhile.
  QCoro::Task<void> loadMoreProductos();
  bool hasMoreProductos() const { return _hasMore; }
  // The product with its picture read (as the order lines keep it). The
  // listed products come with theirs, read on the worker with their page.
  Product withPicture(Product product);
  // Adds the first product of the customer's list (by code) whose code
  // equals or begins with `code` to the order.
  QCoro::Task<void> scanBarcode(QString code);
  // After a saved order: no customer, no products, no search text, no message.
  void limpiarClienteYProductos();
  // Everything loaded for the company goes: customers, the customer chosen,
  // warehouse, products and messages; `init` runs again at the next start.
  void reset();
  // No camera can scan here: barcodes are typed into the barcode field.
  static bool checkCameraSupport() { return false; }

  const std::shared_ptr<db::AppDatabase>& db() const { return _db; }
  const std::shared_ptr<backend::ApiService>& apiService() const { return _apiService; }
  bool isReady() const { return _isReady; }
  // The worker of the customer searches and of the list read after a
  // synchronisation (tests hold it to keep a search on its way).
  db::LatestSearch& customerSearches();
  // The worker of the product queries (tests hold it to keep a query on its way).
  db::LatestSearch& searches();
  const std::vector<ClienteInfo>& clientes() const { return _index->clientes(); }
  const CustomerMatches& clientesFiltrados() const { return _clientesFiltrados; }
  bool isSearchingClientes() const { return _isSearchingClientes; }
  const std::optional<ClienteInfo>& clienteSeleccionado() const { return _clienteSeleccionado; }
  const std::optional<QString>& tipoPrecio() const { return _tipoPrecio; }
  const std::optional<QString>& bodega() const { return _bodega; }
  const QString& searchText() const { return _searchText; }
  const std::vector<Product>& productos() const { return _productos; }
  const std::vector<Product>& productosFiltrados() const { return _productosFiltrados; }
  bool isLoadingProductos() const { return _isLoadingProductos; }
  const std::optional<QString>& errorMessage() const { return _errorMessage; }

 signals:
  void changed();
  // After `reset`: the products screen prepares the controller again.
  void wasReset();

 private:
  QCoro::Task<void> cargarClientes();
  void showClientes(std::vector<ClienteInfo> list);
  void showIndex(std::shared_ptr<const CustomerIndex> index);
  void onCycleEnded(const QString& company, bool customersStored);
  QCoro::Task<void> obtenerBodegaDesdeAPI();
  std::vector<ClienteInfo> localClientes(const QString& company, int limit);
  ProductScope scope() const;
  void runSearch();
  // The product queries on their way are no longer shown (whoever calls
  // this runs the next query or ends the loading).
  void supersedeSearches();

  std::shared_ptr<db::AppDatabase> _db;
  std::shared_ptr<backend::ApiService> _apiService;
  backend::ConnectivityService* _connectivityService = nullptr;
  bool _initialized = false;
  bool _isReady = false;
  std::shared_ptr<const CustomerIndex> _index = std::make_shared<const CustomerIndex>();
  CustomerMatches _clientesFiltrados = _index->all();
  bool _clientesLocal = false;  // the list was read from the local table: a search reads all of it
  bool _isSearchingClientes = false;
  std::unique_ptr<db::LatestSearch> _customerSearches;  // the customer filters, on a worker of their own
  std::chrono::milliseconds _customerSearchDelay{kCustomerSearchDelayMs};
  QTimer _debounce;
  QString _pendingSearch;
  QString _filterText;  // the text of the newest filter: what the list shown answers
  quint64 _clientesRead = 0;  // the newest read of the customers; older ones drop their answer
  // The screen's start-up found a cycle already running (its own returned at
  // once): the end of that cycle reads the customers again and says when there are none.
  bool _awaitingCycle = false;
  std::optional<ClienteInfo> _clienteSeleccionado;
  std::optional<QString> _tipoPrecio;
  std::optional<QString> _bodega;
  QString _searchText;
  std::vector<Product> _productos;
  std::vector<Product> _productosFiltrados;
  bool _isLoadingProductos = false;
  bool _hasMore = false;
  std::unique_ptr<db::LatestSearch> _searches;  // the product queries, on a worker of their own
  bool _searching = false;    // a first page is on its way
  bool _loadingMore = false;  // a page more is on its way
  QTimer _searchTimer;  // collects the search changes of one turn of the event loop
  std::optional<QString> _errorMessage;
  quint64 _selection = 0;  // the latest customer selection; older ones do not finish the loading
  quint64 _generation = 0;  // grows at each reset; older loads drop their results
};

}  // namespace orders
