#include "orders/products_flow_controller.h"

#include "backend/api_service.h"
#include "backend/connectivity_service.h"
#include "backend/sync/sync_log.h"
#include "backend/sync/sync_providers.h"
#include "db/app_database.h"
#include "db/db_instance.h"
#include "orders/order_controller.h"
#include "orders/session.h"
#include "platform/log.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"

#include <QPointer>

#include <map>
#include <set>

namespace orders {
namespace {

QString errorText(std::exception_ptr failure) { return backend::failureText(std::move(failure)); }

const char* const kProductQuery[] = {
    "SELECT productos.*, precios.precio, precios.descto, precios.codigo,",
    "COALESCE((",
    "SELECT existencia FROM stock",
    "WHERE stock.empresa_id = productos.empresa_id",
    "AND stock.producto = productos.producto",
    "AND stock.bodega = ?",
    "), 0) AS cantidad_stock",
    "FROM productos",
    "INNER JOIN precios",
    "ON productos.empresa_id = precios.empresa_id",
    "AND productos.producto = precios.producto",
};

const char* const kProductQueryTail[] = {
    "AND (productos.servicio = 'S' OR COALESCE((",
    "SELECT existencia FROM stock",
    "WHERE stock.empresa_id = productos.empresa_id",
    "AND stock.producto = productos.producto",
    "AND stock.bodega = ?",
    "), 0) > 0)",
    "ORDER BY productos.producto ASC",
};

template <size_t N>
QStringList linesOf(const char* const (&lines)[N]) {
  QStringList out;
  for (const char* l : lines) out << QString::fromLatin1(l);
  return out;
}

}  // namespace

ProductsFlowController::ProductsFlowController() {
  _debounce.setSingleShot(true);
  _debounce.setTimerType(Qt::PreciseTimer);
  connect(&_debounce, &QTimer::timeout, this, [this] { filtrarClientes(_pendingSearch); });
}

ProductsFlowController& ProductsFlowController::registered() {
  return platform::ServiceLocator::instance().put<ProductsFlowController>(
      std::make_shared<ProductsFlowController>(), {.tag = QString::fromLatin1(kTag), .permanent = true});
}

QCoro::Task<void> ProductsFlowController::prepareForScreen(OrderController& order, platform::Ref ref) {
  QPointer<OrderController> orderGuard(&order);
  try {
    auto readDb = ref.container().readAsync(db::appDatabaseProvider);
    std::shared_ptr<db::AppDatabase> database = co_await std::move(readDb);
    std::shared_ptr<backend::ApiService> api = ref.container().read(backend::apiServiceProvider);
    auto* connectivity = platform::ServiceLocator::instance().tryFind<backend::ConnectivityService>();
    auto starting = init(api, connectivity, database);
    co_await std::move(starting);
    if (orderGuard) {
      orderGuard->setDb(database);
      orderGuard->setApiService(api);
    }
    if (_clientes.empty()) {
      _errorMessage = QStringLiteral("Sin datos locales. Sincronizando clientes y productos...");
      emit changed();
      auto readSync = ref.container().readAsync(backend::syncServiceProvider);
      std::shared_ptr<backend::SyncService> sync = co_await std::move(readSync);
      sync->setLastSyncTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
      auto cycle = sync->syncAll(ref);
      co_await std::move(cycle);
      auto reload = reloadClientes();
      co_await std::move(reload);
      if (_clientes.empty()) {
        _errorMessage = QStringLiteral(
            "No hay clientes sincronizados en la base local. Verifique conectividad y credenciales de "
            "sincronización.");
        emit changed();
      }
    }
  } catch (...) {
    _errorMessage = QStringLiteral("Error inicializando datos: ") + errorText(std::current_exception());
    emit changed();
  }
}

QCoro::Task<void> ProductsFlowController::init(std::shared_ptr<backend::ApiService> apiService,
                                               backend::ConnectivityService* connectivityService,
                                               std::shared_ptr<db::AppDatabase> db) {
  if (_initialized) co_return;
  _initialized = true;
  _apiService = std::move(apiService);
  _connectivityService = connectivityService;
  _db = std::move(db);
  checkCameraSupport();
  auto loading = cargarClientes();
  co_await std::move(loading);
  _isReady = true;
  emit changed();
}

QCoro::Task<void> ProductsFlowController::reloadClientes() {
  _clientes.clear();
  emit changed();
  auto loading = cargarClientes();
  co_await std::move(loading);
}

std::vector<ClienteInfo> ProductsFlowController::localClientes(const QString& company, int limit) {
  const QString sql = QStringList{QStringLiteral("SELECT * FROM clientes"), QStringLiteral("WHERE empresa_id = ?"),
                                  QStringLiteral("ORDER BY nombre_razonsocial ASC"),
                                  QStringLiteral("LIMIT ") + QString::number(limit)}
                          .join(QLatin1Char('\n'));
  std::vector<ClienteInfo> list;
  for (const auto& row : _db->rawSelect(sql, {company}, {&_db->clientes()})) list.push_back(ClienteInfo::fromRow(row));
  return list;
}

QCoro::Task<void> ProductsFlowController::cargarClientes() {
  emit changed();
  try {
    const QString company = sessionCompany().trimmed();
    std::vector<ClienteInfo> list;
    if (_db) {
      list = localClientes(company, 10000);
      if (list.empty()) list = localClientes(company, 300);
    }
    std::shared_ptr<backend::ApiService> api = _apiService;
    if (list.empty() && api) {
      auto call = api->getCatalogClientes();
      const backend::Json records = co_await std::move(call);
      std::map<QString, size_t> position;
      for (const auto& record : records) {
        std::optional<ClienteInfo> c = ClienteInfo::fromCatalogRecord(record, company);
        if (!c) continue;
        if (auto it = position.find(c->idt); it != position.end()) {
          list[it->second] = std::move(*c);
        } else {
          position.emplace(c->idt, list.size());
          list.push_back(std::move(*c));
        }
      }
    }
    if (list.empty() && api) {
      auto call = api->getListOrdenes(std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("200"));
      const backend::Json records = co_await std::move(call);
      std::set<QString> taken;
      for (const auto& record : records) {
        std::optional<ClienteInfo> c = ClienteInfo::fromOrderRecord(record, company);
        if (!c || !taken.insert(c->idt).second) continue;
        list.push_back(std::move(*c));
      }
    }
    _clientes = list;
    _clientesFiltrados = std::move(list);
  } catch (...) {
    _errorMessage = QStringLiteral("Error cargando clientes: ") + errorText(std::current_exception());
  }
  emit changed();
}

void ProductsFlowController::buscarClientes(const QString& text) {
  if (!_isReady) {
    platform::logLine(QStringLiteral("El controlador no está inicializado, ignorando búsqueda."));
    return;
  }
  _pendingSearch = text;
  _debounce.start(kCustomerSearchDelayMs);
}

void ProductsFlowController::filtrarClientes(const QString& text) {
  _isSearchingClientes = true;
  emit changed();
  try {
    if (text.trimmed().isEmpty()) {
      _clientesFiltrados = _clientes;
    } else {
      const QString q = text.toLower().trimmed();
      std::vector<ClienteInfo> found;
      for (const ClienteInfo& c : _clientes) {
        for (const QString* field : {&c.nombreRazonsocial, &c.nombreComercial, &c.idt, &c.cliente, &c.vendedor}) {
          if (field->toLower().contains(q)) {
            found.push_back(c);
            break;
          }
        }
      }
      _clientesFiltrados = std::move(found);
    }
  } catch (...) {
    _errorMessage = QStringLiteral("Error en la búsqueda: ") + errorText(std::current_exception());
  }
  _isSearchingClientes = false;
  emit changed();
}

QCoro::Task<void> ProductsFlowController::seleccionarCliente(ClienteInfo cliente) {
  const quint64 selection = ++_selection;
  _tipoPrecio = cliente.tipoPrecio;
  _clienteSeleccionado = std::move(cliente);
  _productos.clear();
  _productosFiltrados.clear();
  _bodega.reset();
  _errorMessage.reset();
  _searchText.clear();
  _isLoadingProductos = true;
  emit changed();
  QPointer<ProductsFlowController> self(this);
  try {
    auto warehouse = obtenerBodegaDesdeAPI();
    co_await std::move(warehouse);
    if (!self || selection != _selection) co_return;  // a later selection finishes the loading
    auto query = buscarProductos();
    co_await std::move(query);
  } catch (...) {
    if (!self) co_return;
    _errorMessage = QStringLiteral("Error cargando productos: ") + errorText(std::current_exception());
  }
  if (!self || selection != _selection) co_return;
  _isLoadingProductos = false;
  emit changed();
}

QCoro::Task<void> ProductsFlowController::obtenerBodegaDesdeAPI() {
  QPointer<ProductsFlowController> self(this);
  std::shared_ptr<backend::ApiService> api = _apiService;
  if (_connectivityService && _connectivityService->isConnected() && api) {
    try {
      auto call = api->getParamsVendedor();
      const backend::Json answer = co_await std::move(call);
      if (!self) co_return;
      const auto it = answer.is_object() ? answer.find("age_bodega") : answer.end();
      if (answer.is_object() && it != answer.end() && !it->is_null()) {
        const QString bodega = backend::jsonText(*it).trimmed();
        if (!bodega.isEmpty()) {
          _bodega = bodega;
          co_return;
        }
      }
    } catch (...) {
      platform::logLine(QStringLiteral("No se pudo obtener la bodega del vendedor: ") +
                        errorText(std::current_exception()));
      if (!self) co_return;
    }
  }
  if (!_bodega) _bodega = QStringLiteral("01");
}

std::vector<Product> ProductsFlowController::queryProductos() {
  const QString bodega = _bodega.value_or(QStringLiteral("01"));
  const QString company = sessionCompany();
  const QString search = _searchText.toLower().trimmed();
  std::vector<db::SqlValue> args{bodega, company, _tipoPrecio.value_or(QStringLiteral("01"))};
  QStringList conditions{QStringLiteral("productos.empresa_id = ?"), QStringLiteral("precios.codigo = ?")};
  if (!search.isEmpty()) {
    const QString pattern = QLatin1Char('%') + search + QLatin1Char('%');
    for (int i = 0; i < 6; ++i) args.emplace_back(pattern);
    conditions << QStringLiteral(
        "(LOWER(productos.producto) LIKE ? OR LOWER(productos.descripcion) LIKE ? OR LOWER(productos.marca) LIKE ? OR "
        "LOWER(productos.codbarra) LIKE ? OR LOWER(productos.codfabrica) LIKE ? OR LOWER(productos.conteo) LIKE ?)");
  }
  conditions << QStringLiteral("precios.precio > 0");
  args.emplace_back(bodega);
  QStringList sql = linesOf(kProductQuery);
  sql << QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
  sql << linesOf(kProductQueryTail);

  std::vector<Product> list;
  const auto rows = _db->rawSelect(sql.join(QLatin1Char('\n')), args, {&_db->productos(), &_db->precios(), &_db->stock()});
  for (const auto& row : rows) {
    const db::Producto producto = _db->productos().map(row);
    const db::Precio precio = _db->precios().map(row);
    if (!(precio.precio > 0)) continue;
    const db::StockData stock{.empresaId = producto.empresaId,
                              .producto = producto.producto,
                              .bodega = bodega,
                              .ubicacion = QString(),
                              .existencia = row.readNullable<double>(QStringLiteral("cantidad_stock")).value_or(0.0),
                              .comprometido = 0,
                              .pedidos = 0,
                              .costounit = 0,
                              .costototal = 0,
                              .fechacompra = QString(),
                              .updatedAt = QDateTime::currentDateTime()};
    auto image = Product::getImageBlob(*_db, producto.empresaId, producto.archivoImagen);
    list.push_back(Product::fromRows(producto, precio, stock, std::move(image)));
  }
  return list;
}

QCoro::Task<void> ProductsFlowController::buscarProductos() {
  if (!_clienteSeleccionado || !_db) co_return;
  _isLoadingProductos = true;
  emit changed();
  try {
    std::vector<Product> list = queryProductos();
    _productos = list;
    _productosFiltrados = std::move(list);
  } catch (...) {
    _errorMessage = QStringLiteral("Error buscando productos: ") + errorText(std::current_exception());
  }
  _isLoadingProductos = false;
  emit changed();
}

void ProductsFlowController::updateSearch(const QString& text) {
  _searchText = text.trimmed();
  buscarProductos();
}

QCoro::Task<void> ProductsFlowController::scanBarcode(QString code) {
  if (code.isEmpty()) co_return;
  const auto match = std::find_if(_productos.begin(), _productos.end(),
                                  [&](const Product& p) { return p.producto.startsWith(code); });
  if (match == _productos.end()) {
    _errorMessage = QStringLiteral("Producto no encontrado para código: ") + code;
    emit changed();
    co_return;
  }
  auto* order = platform::ServiceLocator::instance().tryFind<OrderController>();
  if (!order) co_return;
  auto adding = order->addProductToOrder(*match);
  co_await std::move(adding);
}

void ProductsFlowController::limpiarClienteYProductos() {
  _clienteSeleccionado.reset();
  _tipoPrecio.reset();
  _productos.clear();
  _productosFiltrados.clear();
  _searchText.clear();
  _errorMessage.reset();
  emit changed();
}

}  // namespace orders
