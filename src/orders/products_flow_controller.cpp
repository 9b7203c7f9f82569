/*
 * Drives the order area from start-up to a priced product list: it loads customers, filters them
 * as text is typed, takes the chosen customer's price list and the salesperson's warehouse, and
 * pages through the products those two select. Database searches go through two `LatestSearch`
 * objects, one for customers and one for products, so neither kind supersedes the other. The work
 * is in coroutines that can outlive a session, a selection or the controller, so they compare
 * counters copied at their start (`_generation`, `_selection`, `_clientesRead`) after waiting.
 * `init` has to run first, and `reset` returns the controller to the state before it.
 */
#include "orders/products_flow_controller.h"

#include "backend/api_service.h"
#include "backend/connectivity_service.h"
#include "backend/session_events.h"
#include "backend/sync/sync_events.h"
#include "backend/sync/sync_log.h"
#include "backend/sync/sync_providers.h"
#include "db/app_database.h"
#include "db/db_instance.h"
#include "db/latest_search.h"
#include "orders/add_to_order.h"
#include "orders/local_customers.h"
#include "orders/order_controller.h"
#include "orders/session.h"
#include "platform/log.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"

#include <QPointer>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace orders {
namespace {

QString errorText(std::exception_ptr failure) { return backend::failureText(std::move(failure)); }

// `refreshClientes` compares the message on screen with this text to withdraw it once customers
// arrive, so the places that set it must use this same constant.
const QString kNoCustomers = QStringLiteral(
    "No hay clientes sincronizados en la base local. Verifique conectividad y credenciales de sincronización.");

// A page of the list as the screen shows it, on the worker, with its rows'
// pictures read. They are decoded where they are shown, each row's as its box
// asks, so that the rows never wait for them.
std::vector<Product> shownPage(db::AppDatabase& database, const ProductScope& scope, const QString& text, int offset) {
  std::vector<Product> rows = ProductSearch::page(database, scope, text, ProductSearch::kPageSize, offset);
  // A picture that fails to load leaves its row without one. An interrupted read
  // (SQLITE_INTERRUPT) is thrown on and ends the whole page, since a newer search has made it
  // useless.
  for (Product& product : rows) ProductSearch::readPicture(database, product);
  return rows;
}

}  // namespace

// Both timers are single-shot and start a search when they fire: `_debounce` for customers after a
// delay, `_searchTimer` for products. The two event sources are connected for the controller's
// whole life, so `reset` and `onCycleEnded` can run while any coroutine here is suspended.
ProductsFlowController::ProductsFlowController() {
  _debounce.setSingleShot(true);
  _debounce.setTimerType(Qt::PreciseTimer);
  connect(&_debounce, &QTimer::timeout, this, [this] { filtrarClientes(_pendingSearch); });
  _searchTimer.setSingleShot(true);
  // With an interval of 0 the timer fires once control is back in the event loop, so several text
  // changes made in one turn lead to one query, for the last text.
  _searchTimer.setInterval(0);
  connect(&_searchTimer, &QTimer::timeout, this, &ProductsFlowController::runSearch);
  connect(&backend::SessionEvents::instance(), &backend::SessionEvents::sessionMoved, this,
          &ProductsFlowController::reset);
  connect(&backend::SyncEvents::instance(), &backend::SyncEvents::cycleEnded, this,
          &ProductsFlowController::onCycleEnded);
}

ProductsFlowController::~ProductsFlowController() = default;

ProductsFlowController& ProductsFlowController::registered() {
  return platform::ServiceLocator::instance().put<ProductsFlowController>(
      std::make_shared<ProductsFlowController>(), {.tag = QString::fromLatin1(kTag), .permanent = true});
}

// Reads the database and the API service, runs `init`, and hands both to the order controller. If
// there are still no customers it runs a synchronisation cycle and loads them again. After each
// wait `stale` is asked before a member is touched, because a session change may have reset the
// controller meanwhile.
QCoro::Task<void> ProductsFlowController::prepareForScreen(OrderController& order, platform::Ref ref) {
  // The screen's order controller can be destroyed during a wait, so the reference is not used
  // again after this line; the guard turns null instead.
  QPointer<OrderController> orderGuard(&order);
  QPointer<ProductsFlowController> self(this);
  const quint64 generation = _generation;
  // Reset meanwhile (the next start-up prepares it), or gone.
  const auto stale = [&self, generation] { return !self || generation != self->_generation; };
  try {
    auto readDb = ref.container().readAsync(db::appDatabaseProvider);
    std::shared_ptr<db::AppDatabase> database = co_await std::move(readDb);
    if (stale()) co_return;
    std::shared_ptr<backend::ApiService> api = ref.container().read(backend::apiServiceProvider);
    auto* connectivity = platform::ServiceLocator::instance().tryFind<backend::ConnectivityService>();
    auto starting = init(api, connectivity, database);
    co_await std::move(starting);
    if (stale()) co_return;
    if (orderGuard) {
      orderGuard->setDb(database);
      orderGuard->setApiService(api);
    }
    if (clientes().empty()) {
      _errorMessage = QStringLiteral("Sin datos locales. Sincronizando clientes y productos...");
      emit changed();
      auto readSync = ref.container().readAsync(backend::syncServiceProvider);
      std::shared_ptr<backend::SyncService> sync = co_await std::move(readSync);
      if (stale()) co_return;
      sync->setLastSyncTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
      auto cycle = sync->syncAll(ref);
      co_await std::move(cycle);
      if (stale()) co_return;
      if (sync->isSyncing()) {
        // Ours returned at once: a cycle was running already (the one the
        // login started), storing the customers now. Its end reads them.
        _awaitingCycle = true;
        co_return;
      }
      auto reload = reloadClientes();
      co_await std::move(reload);
      if (stale()) co_return;
      if (clientes().empty()) {
        _errorMessage = kNoCustomers;
        emit changed();
      }
    }
  } catch (...) {
    // A failure that belongs to a session already reset must not put its message on the new
    // session's screen.
    if (stale()) co_return;
    _errorMessage = QStringLiteral("Error inicializando datos: ") + errorText(std::current_exception());
    emit changed();
  }
}

// Stores the services and loads the first customer list. It does its work once per session: later
// calls return at once until `reset` clears `_initialized`.
QCoro::Task<void> ProductsFlowController::init(std::shared_ptr<backend::ApiService> apiService,
                                               backend::ConnectivityService* connectivityService,
                                               std::shared_ptr<db::AppDatabase> db) {
  if (_initialized) co_return;
  // Set before the first wait, so that a second call arriving while the customers load does not
  // start another load. That second caller returns without waiting for the list, which is why
  // `_isReady` is a separate flag.
  _initialized = true;
  QPointer<ProductsFlowController> self(this);
  const quint64 generation = _generation;
  const auto stale = [&self, generation] { return !self || generation != self->_generation; };
  _apiService = std::move(apiService);
  _connectivityService = connectivityService;
  _db = std::move(db);
  checkCameraSupport();
  auto loading = cargarClientes();
  co_await std::move(loading);
  if (stale()) co_return;
  // `buscarClientes` ignores text until this is set, so no typed filter runs before the first load
  // has ended.
  _isReady = true;
  emit changed();
}

QCoro::Task<void> ProductsFlowController::reloadClientes() {
  // The old list is emptied first, so `clientes()` is empty while the load runs and stays so if
  // the load fails. Callers test exactly that afterwards to decide whether to report that there
  // are no customers.
  _index = std::make_shared<const CustomerIndex>();
  emit changed();
  auto loading = cargarClientes();
  co_await std::move(loading);
}

std::vector<ClienteInfo> ProductsFlowController::localClientes(const QString& company, int limit) {
  return LocalCustomers::list(*_db, company, limit);
}

// Tries up to three sources in order, each only while the list is still empty: the local table,
// the customer catalogue of the back end, and the customers named in its orders. A failure keeps
// the list shown before and sets the error message.
QCoro::Task<void> ProductsFlowController::cargarClientes() {
  QPointer<ProductsFlowController> self(this);
  const quint64 generation = _generation;
  // A newer load or read of the list (a synchronisation cycle's that ended
  // while the back end was asked), or the controller gone, drops what
  // arrives late.
  const quint64 read = ++_clientesRead;
  const auto stale = [&self, generation, read] {
    return !self || generation != self->_generation || read != self->_clientesRead;
  };
  emit changed();
  try {
    const QString company = sessionCompany().trimmed();
    std::vector<ClienteInfo> list;
    bool local = false;
    if (_db) {
      list = localClientes(company, LocalCustomers::kListLimit);
      if (list.empty()) list = localClientes(company, 300);
      // Remembers where the list came from: `filtrarClientes` searches the local table only for a
      // local list, and otherwise the index in memory.
      local = !list.empty();
    }
    std::shared_ptr<backend::ApiService> api = _apiService;
    if (list.empty() && api) {
      auto call = api->getCatalogClientes();
      const backend::Json records = co_await std::move(call);
      if (stale()) co_return;
      // Maps a customer's `idt` to its place in the list. A repeated customer replaces the earlier
      // record in place, so the last one wins: records A, B, A2 (same `idt` as A) give A2, B.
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
      if (stale()) co_return;
      // Here the first record of a customer wins, unlike in the catalogue: orders of A, B and A
      // again give A, B, with A's data taken from its first order.
      std::set<QString> taken;
      for (const auto& record : records) {
        std::optional<ClienteInfo> c = ClienteInfo::fromOrderRecord(record, company);
        if (!c || !taken.insert(c->idt).second) continue;
        list.push_back(std::move(*c));
      }
    }
    // This advances `_clientesRead` through `showIndex`, so `stale()` would be true from here on;
    // it must not be asked after this call on the successful path.
    showClientes(std::move(list));
    _clientesLocal = local;
  } catch (...) {
    if (stale()) co_return;
    _errorMessage = QStringLiteral("Error cargando clientes: ") + errorText(std::current_exception());
  }
  emit changed();
}

// Each call replaces the pending text and restarts the delay, so a filter runs only when typing
// pauses, and for the last text.
void ProductsFlowController::buscarClientes(const QString& text) {
  if (!_isReady) {
    platform::logLine(QStringLiteral("El controlador no está inicializado, ignorando búsqueda."));
    return;
  }
  _pendingSearch = text;
  _debounce.start(_customerSearchDelay);
}

void ProductsFlowController::showClientes(std::vector<ClienteInfo> list) {
  showIndex(std::make_shared<const CustomerIndex>(std::move(list)));
}

// Makes `index` the current list and shows all of it, whatever filter text is set. A caller that
// wants the filter kept has to run it again, as `refreshClientes` does.
void ProductsFlowController::showIndex(std::shared_ptr<const CustomerIndex> index) {
  // A filter still on its way searched the list before: its result goes,
  // and so does a read of the list still on its way.
  if (_customerSearches) _customerSearches->supersede();
  ++_clientesRead;
  // A superseded filter returns without touching this flag, so whoever supersedes it has to clear
  // it; otherwise the screen would go on showing a search.
  _isSearchingClientes = false;
  _index = std::move(index);
  _clientesFiltrados = _index->all();
}

// Created on first use because it needs `_db`, which exists only after `init`; callers check `_db`
// before. `reset` destroys it, so the next session gets one over its own database.
db::LatestSearch& ProductsFlowController::customerSearches() {
  if (!_customerSearches) _customerSearches = std::make_unique<db::LatestSearch>(*_db);
  return *_customerSearches;
}

void ProductsFlowController::onCycleEnded(const QString& company, bool customersStored) {
  if (!_initialized || !_db || (!customersStored && !_awaitingCycle)) return;
  if (company.trimmed() != sessionCompany().trimmed()) return;  // another company's cycle
  refreshClientes();
}

// Reads the local customers again after a cycle, without emptying the list meanwhile. A non-empty
// result replaces the list and updates the selected customer; an empty or failed one leaves the
// list as it is, unless the start-up was waiting for this cycle and still has none. The filter
// text, if any, is then applied again.
QCoro::Task<void> ProductsFlowController::refreshClientes() {
  if (!_db) co_return;
  QPointer<ProductsFlowController> self(this);
  const quint64 generation = _generation;
  // Taking a new number also makes a `cargarClientes` still waiting for the back end drop its
  // result, so older data cannot overwrite what is read here.
  const quint64 read = ++_clientesRead;
  // Reads and clears the flag in one step, so that a single ended cycle answers the waiting
  // start-up.
  const bool awaited = std::exchange(_awaitingCycle, false);
  std::shared_ptr<const CustomerIndex> index;
  try {
    // The index is made on the worker too: lower-casing the texts of ten
    // thousand customers would hold the UI thread for tens of milliseconds.
    auto reading = customerSearches().run([company = sessionCompany().trimmed()](db::AppDatabase& database) {
      return std::make_shared<const CustomerIndex>(LocalCustomers::list(database, company, LocalCustomers::kListLimit));
    });
    auto answer = co_await reading;
    if (answer) index = std::move(*answer);
  } catch (...) {
    if (!self || generation != _generation) co_return;
    platform::logLine(QStringLiteral("No se pudieron leer los clientes de nuevo: ") + errorText(std::current_exception()));
  }
  // A reset, a newer read or a list loaded meanwhile keeps what it has.
  if (!self || generation != _generation || read != _clientesRead) co_return;
  const bool searched = !_filterText.trimmed().isEmpty();
  if (index && !index->clientes().empty()) {
    // While the search shown runs again over the new list, its answer over
    // the list before stays on screen.
    CustomerMatches before = _clientesFiltrados;
    showIndex(std::move(index));
    _clientesLocal = true;
    if (searched) _clientesFiltrados = std::move(before);
    if (_errorMessage == kNoCustomers) _errorMessage.reset();
    if (_clienteSeleccionado) {
      // A customer is matched by `idt` and company together. One no longer in the new list stays
      // selected with the data it had.
      const auto fresh = std::find_if(clientes().begin(), clientes().end(), [this](const ClienteInfo& c) {
        return c.idt == _clienteSeleccionado->idt && c.empresaId == _clienteSeleccionado->empresaId;
      });
      if (fresh != clientes().end()) {
        const bool repriced = fresh->tipoPrecio != _clienteSeleccionado->tipoPrecio;
        _clienteSeleccionado = *fresh;
        if (repriced) {
          _tipoPrecio = fresh->tipoPrecio;
          // The products shown, or on their way, were priced in the list
          // before; a selection still finding the warehouse asks in the new one.
          if (_searching || !_isLoadingProductos) buscarProductos();  // supersedes the query on its way
        }
      }
    }
  } else if (awaited && clientes().empty()) {
    // The start-up's cycle stored none: the other sources are tried, as after a cycle of its own.
    auto reload = reloadClientes();
    co_await std::move(reload);
    if (!self || generation != _generation) co_return;
    if (clientes().empty()) _errorMessage = kNoCustomers;
  }
  emit changed();
  if (searched) {
    auto searching = filtrarClientes(_filterText);
    co_await std::move(searching);
  }
}

// Filters the customers by `text` and leaves the result in `_clientesFiltrados`. Blank text goes
// to the index even for a local list. The text is also kept in `_filterText`, from which
// `refreshClientes` repeats the filter over a new list.
QCoro::Task<void> ProductsFlowController::filtrarClientes(QString text) {
  _filterText = text;
  _isSearchingClientes = true;
  emit changed();
  try {
    std::optional<CustomerMatches> found;
    if (_db && _clientesLocal && !text.trimmed().isEmpty()) {
      // Customers of the local table are searched there, all of them: the
      // list holds only the first ones.
      auto searching = customerSearches().newest(
          this, [company = sessionCompany().trimmed(), text](db::AppDatabase& database) {
            return CustomerMatches(LocalCustomers::find(database, company, text, LocalCustomers::kListLimit));
          });
      found = co_await std::move(searching);
      if (!found) co_return;  // superseded: whatever superseded it ends the searching
    } else if (_db) {
      // The worker gets the index, which nothing changes, and the text.
      auto searching = customerSearches().newest(
          this, [index = _index, text](db::AppDatabase&) { return index->find(text); });
      found = co_await std::move(searching);
      if (!found) co_return;  // superseded: whatever superseded it ends the searching
    } else {
      found = _index->find(text);
    }
    _clientesFiltrados = std::move(*found);
  } catch (...) {
    _errorMessage = QStringLiteral("Error en la búsqueda: ") + errorText(std::current_exception());
  }
  _isSearchingClientes = false;
  emit changed();
}

// Starts over with a new customer: clears the products and the search text, finds the warehouse,
// then runs the first query. The warehouse must come first because the statement filters stock by
// it.
QCoro::Task<void> ProductsFlowController::seleccionarCliente(ClienteInfo cliente) {
  // Two quick selections overlap while the warehouse is asked. The number lets the earlier one
  // notice, leaving the query and the end of the loading to the later one.
  const quint64 selection = ++_selection;
  _tipoPrecio = cliente.tipoPrecio;
  _clienteSeleccionado = std::move(cliente);
  _productos.clear();
  _productosFiltrados.clear();
  _bodega.reset();
  _errorMessage.reset();
  _searchText.clear();
  _searchTimer.stop();
  supersedeSearches();
  _searching = false;
  // Set before the warehouse is known, so that `loadMoreProductos` stays out until the first page
  // is there.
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
  // A search typed meanwhile finishes the loading when its result is shown.
  if (!self || selection != _selection || _searching || _searchTimer.isActive()) co_return;
  _isLoadingProductos = false;
  emit changed();
}

// Sets `_bodega` from the `age_bodega` of the back end's answer. Being offline, a failed call, and
// a missing, null or blank value all end at the default "01", so a selection goes on without a
// connection.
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

// Copied into each search when it starts, so a worker never reads the controller's members while
// the UI thread changes them.
ProductScope ProductsFlowController::scope() const {
  return ProductScope{.empresa = sessionCompany(),
                      .tipoPrecio = _tipoPrecio.value_or(QStringLiteral("01")),
                      .bodega = _bodega.value_or(QStringLiteral("01"))};
}

db::LatestSearch& ProductsFlowController::searches() {
  if (!_searches) _searches = std::make_unique<db::LatestSearch>(*_db);
  return *_searches;
}

void ProductsFlowController::supersedeSearches() {
  if (_searches) _searches->supersede();
  // A superseded `loadMoreProductos` returns without clearing its flag. Left set, it would block
  // further pages.
  _loadingMore = false;
}

// Reads the first page for the current text and replaces the products shown. The flags set here
// are cleared at the end only if the answer was not superseded; otherwise the newer search clears
// them.
QCoro::Task<void> ProductsFlowController::buscarProductos() {
  _searchTimer.stop();
  if (!_clienteSeleccionado || !_db) co_return;
  _isLoadingProductos = true;
  _searching = true;
  _loadingMore = false;  // a page more of the list shown is superseded too
  emit changed();
  try {
    auto searching = searches().newest(this, [scope = scope(), text = _searchText](db::AppDatabase& database) {
      return shownPage(database, scope, text, 0);
    });
    auto list = co_await std::move(searching);
    if (!list) co_return;  // superseded: the newer query (or what superseded it) finishes the loading
    // A full page is taken to mean that more may follow. With exactly 60 matches the pages hold
    // 30, 30 and 0 rows, and the empty third one ends the paging.
    _hasMore = static_cast<int>(list->size()) == ProductSearch::kPageSize;
    _productos = *list;
    _productosFiltrados = std::move(*list);
  } catch (...) {
    _errorMessage = QStringLiteral("Error buscando productos: ") + errorText(std::current_exception());
  }
  _searching = false;
  _isLoadingProductos = false;
  emit changed();
}

// Appends the next page to the products shown. It does nothing while another load runs or a typed
// search waits on its timer, because the page would belong to a list about to be replaced.
QCoro::Task<void> ProductsFlowController::loadMoreProductos() {
  if (!_hasMore || !_clienteSeleccionado || !_db || _isLoadingProductos || _loadingMore || _searchTimer.isActive()) {
    co_return;
  }
  _loadingMore = true;
  // The rows already held are the offset: with 30 shown, the next page starts at the 31st. This
  // relies on the statement's fixed order by product code.
  const int offset = static_cast<int>(_productos.size());
  try {
    auto searching = searches().newest(this, [scope = scope(), text = _searchText, offset](db::AppDatabase& database) {
      return shownPage(database, scope, text, offset);
    });
    auto more = co_await std::move(searching);
    if (!more) co_return;  // the search changed meanwhile
    _hasMore = static_cast<int>(more->size()) == ProductSearch::kPageSize;
    _productos.insert(_productos.end(), more->begin(), more->end());
    _productosFiltrados.insert(_productosFiltrados.end(), more->begin(), more->end());
  } catch (...) {
    // A failed page ends the paging until another search succeeds, so scrolling does not repeat
    // the failure. The rows already loaded stay.
    _hasMore = false;
    _errorMessage = QStringLiteral("Error buscando productos: ") + errorText(std::current_exception());
  }
  _loadingMore = false;
  emit changed();
}

Product ProductsFlowController::withPicture(Product product) {
  if (_db) ProductSearch::readPicture(*_db, product);
  return product;
}

// Supersedes the running query at once, before the timer fires, so results for the old text cannot
// appear. The loading flags that query leaves set are cleared by the search the timer starts.
void ProductsFlowController::updateSearch(const QString& text) {
  _searchText = text.trimmed();
  supersedeSearches();
  _searchTimer.start();
}

void ProductsFlowController::runSearch() { buscarProductos(); }

// Looks the code up within the chosen customer's scope and adds the match to the order. The code
// may be just the beginning of a product's code: "12" finds "12" if it is listed, else the first
// by code order, such as "120" before "125". No chosen customer, a failed lookup and no match all
// show the same message.
QCoro::Task<void> ProductsFlowController::scanBarcode(QString code) {
  if (code.isEmpty()) co_return;
  std::optional<Product> match;
  if (_clienteSeleccionado && _db) {
    try {
      match = ProductSearch::firstByCode(*_db, scope(), code);
    } catch (...) {
      platform::logLine(QStringLiteral("Error buscando por código: ") + errorText(std::current_exception()));
    }
  }
  if (!match) {
    _errorMessage = QStringLiteral("Producto no encontrado para código: ") + code;
    emit changed();
    co_return;
  }
  auto adding = addToOrder(withPicture(std::move(*match)));
  co_await std::move(adding);
}

// Goes back to having no customer chosen. A selection still waiting for its warehouse needs no
// cancelling: its `buscarProductos` finds no customer and returns without a query.
void ProductsFlowController::limpiarClienteYProductos() {
  _clienteSeleccionado.reset();
  _tipoPrecio.reset();
  _productos.clear();
  _productosFiltrados.clear();
  _searchText.clear();
  _errorMessage.reset();
  _hasMore = false;
  _searchTimer.stop();
  supersedeSearches();
  _searching = false;
  _isLoadingProductos = false;
  emit changed();
}

// Runs when the session moves. The two counters come first: coroutines holding the old numbers
// stop at their next check instead of writing into the cleared state. Clearing `_initialized` lets
// the next `init` run again.
void ProductsFlowController::reset() {
  ++_generation;
  ++_selection;
  _initialized = false;
  _isReady = false;
  _apiService.reset();
  _connectivityService = nullptr;
  _debounce.stop();
  _searchTimer.stop();
  _customerSearches.reset();  // its answer on the way is dropped
  _filterText.clear();
  _awaitingCycle = false;
  _index = std::make_shared<const CustomerIndex>();
  _clientesLocal = false;
  _clientesFiltrados = _index->all();
  _isSearchingClientes = false;
  _clienteSeleccionado.reset();
  _tipoPrecio.reset();
  _bodega.reset();
  _searchText.clear();
  _productos.clear();
  _productosFiltrados.clear();
  _hasMore = false;
  _searches.reset();  // interrupts the query still running; its answer is dropped
  _searching = false;
  _loadingMore = false;
  _isLoadingProductos = false;
  _errorMessage.reset();
  // Signalled last, so that listeners read a state already cleared in full.
  emit changed();
  emit wasReset();
}

}  // namespace orders
