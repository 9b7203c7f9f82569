/*
 * Keeps the order dashboard's list, logo and summary, and announces each change of them through
 * the changed signal. A list fetch reads the pending orders of the local database first, then adds
 * those the back end answers with, so local orders still show when there is no connection or no
 * service yet. A running number lets the newest fetch alone fill the list, whatever order the
 * answers come in. The coroutines hold a guarded pointer across their waits, because the
 * controller can be destroyed meanwhile. Sending an order goes through a helper made at first use,
 * which calls back here to refresh.
 */
#include "orders/dashboard_controller.h"

#include "backend/api_exception.h"
#include "backend/api_service.h"
#include "backend/connectivity_service.h"
#include "backend/sync/date_text.h"
#include "backend/sync/sync_log.h"
#include "db/app_database.h"
#include "db/kept_states.h"
#include "orders/linea_detalle.h"
#include "orders/session.h"
#include "platform/log.h"
#include "platform/service_locator.h"

#include <QPointer>

namespace orders {
namespace {

QString errorText(std::exception_ptr failure) { return backend::failureText(std::move(failure)); }

// What the order will be sent for (see LineaDetalle).
double storedOrderTotal(const std::vector<db::Ordenes1Data>& lines) {
  double total = 0.0;
  for (const auto& l : lines) total += LineaDetalle::of(l).total;
  return total;
}

}  // namespace

DashboardController::DashboardController(std::shared_ptr<db::AppDatabase> database)
    : _db(std::move(database)), _empresaId(sessionCompany()) {
  _searchDebounce.setSingleShot(true);
  _searchDebounce.setTimerType(Qt::PreciseTimer);
  // The text is read when the timer fires, not when it was started, so the search uses the last
  // text typed.
  connect(&_searchDebounce, &QTimer::timeout, this, [this] { fetchOrdenes(_searchText); });
}

void DashboardController::onStart() {
  // Looked up without requiring it: when there is none, fetchOrdenes takes the device as connected
  // and tries the back end.
  _connectivityService = platform::ServiceLocator::instance().tryFind<backend::ConnectivityService>();
  // Neither task is awaited. loadLogo never suspends, so the company it reads from the session is
  // already set when the fetch below queries by it.
  loadLogo();
  fetchOrdenes();
}

QCoro::Task<void> DashboardController::init(std::shared_ptr<backend::ApiService> api) {
  _api = std::move(api);
  // A helper in the middle of a send is kept, since destroying it would pull the object from under
  // its running work.
  if (_sender && !_sender->isSending()) _sender.reset();  // the next send uses the new service
  auto fetch = fetchOrdenes();
  co_await std::move(fetch);
}

QString DashboardController::formatDate(const QDateTime& date) { return backend::localDateText(date, false); }

QString DashboardController::errorMessageOf(std::exception_ptr failure) {
  // The failure is thrown again only to sort it by type. A null failure throws nothing and gives
  // an empty text.
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const backend::ApiException& e) {
    return e.message();
  } catch (const backend::NetworkException&) {
    return QStringLiteral("Error de conexión");
  } catch (...) {
    return errorText(std::current_exception());
  }
  return QString();
}

// Each order costs two more reads, one for the customer's name and one for the lines its total is
// summed from. Failures are logged here and not passed on, so a fetch can go on to the back end's
// orders.
std::vector<OrdenData> DashboardController::getOrdenesPendientes(const std::optional<QString>& query) {
  std::vector<OrdenData> rows;
  try {
    QString sql = QStringLiteral("SELECT * FROM ordenes WHERE empresa_id = ? AND estado IN ('P', 'E')");
    std::vector<db::SqlValue> args{_empresaId};
    // An order the back end accepted is sent, also while the disk has had no
    // room to store its state (db::KeptStates): the back end lists it.
    const std::vector<qint64> sent = db::KeptStates::orderIds(*_db, _empresaId);
    if (!sent.empty()) {
      // One placeholder per id: three ids give "(?, ?, ?)", the first written out and two
      // repeated. Arguments are bound by position, so they are added in the order their marks
      // appear: company, ids, then the two patterns.
      sql += QStringLiteral(" AND id NOT IN (?") + QStringLiteral(", ?").repeated(static_cast<int>(sent.size()) - 1) +
             QLatin1Char(')');
      for (qint64 id : sent) args.emplace_back(id);
    }
    if (query && !query->isEmpty()) {
      sql += QStringLiteral(" AND (CAST(noorden AS TEXT) LIKE ? OR cliente LIKE ?)");
      const QString pattern = QLatin1Char('%') + *query + QLatin1Char('%');
      args.emplace_back(pattern);
      args.emplace_back(pattern);
    }
    // "+id": the order is not taken from the key's index, which would walk
    // every order of the company, newest first, for the few pending ones;
    // they are read through `ordenes_estado` and sorted.
    sql += QStringLiteral(" ORDER BY +id DESC LIMIT ") + QString::number(kMaxLocalOrders);
    auto& ordenes = _db->ordenes();
    for (const auto& row : _db->rawSelect(sql, args, {&ordenes})) {
      const std::optional<db::Ordene> read = ordenes.mapOrSkip(row);  // left out (and logged)
      if (!read) continue;
      const db::Ordene& order = *read;
      // The order holds the customer's identification, which stands in for the name when the
      // customer is not found or the lookup fails.
      QString nombre = order.cliente;
      try {
        auto& c = _db->clientes();
        if (const auto cliente =
                _db->select(c).where(c.empresaId.eq(order.empresaId) && c.idt.eq(order.cliente)).getSingleOrNull()) {
          nombre = cliente->nombreRazonsocial;
        }
      } catch (...) {
        platform::logLine(QStringLiteral("Error obteniendo cliente de la orden: ") + errorText(std::current_exception()));
      }
      auto& l = _db->ordenes1();
      const auto lines = _db->select(l).where(l.empresaId.eq(order.empresaId) && l.id.eq(order.id)).get();
      // Number 42 shows as 000042; one longer than six digits is left whole. The query admits only
      // the states P and E, so what is not E is pending.
      rows.push_back(OrdenData{.colnoorden = order.noorden.rightJustified(6, QLatin1Char('0')),
                               .colclinombre = nombre,
                               .estado = order.estado == QLatin1String("E") ? QStringLiteral("ENVIANDO")
                                                                           : QStringLiteral("PENDIENTE"),
                               .colneto = storedOrderTotal(lines),
                               .colfecha = formatDate(order.fecha),
                               .isLocal = true,
                               .empresaId = order.empresaId});
    }
  } catch (...) {
    platform::logLine(QStringLiteral("Error obteniendo órdenes pendientes: ") +
                      backend::failureWithTrace(std::current_exception()));
    // Orders already read are dropped too: the result is the whole list or nothing.
    return {};
  }
  return rows;
}

QCoro::Task<void> DashboardController::fetchOrdenes(std::optional<QString> query) {
  // If fetch 5 starts while fetch 4 waits, fetch 4 finds the number changed and leaves without
  // touching the list or the loading flag, which fetch 5 will clear.
  const quint64 mine = ++_fetch;
  _isLoading = true;
  _errorMessage.reset();
  emit changed();
  QPointer<DashboardController> self(this);
  try {
    std::vector<OrdenData> list = getOrdenesPendientes(query);
    std::vector<OrdenData> remote;
    if (!_connectivityService || _connectivityService->isConnected()) {
      try {
        std::shared_ptr<backend::ApiService> api = _api;
        // Caught just below like a failed call, so a fetch made before init still shows the local
        // orders.
        if (!api) throw std::runtime_error("ApiService no inicializado");
        auto call = api->getListOrdenes(query.value_or(QString()), QString(), QString(), QString(),
                                        QStringLiteral("100"));
        const backend::Json answer = co_await std::move(call);
        if (!self) co_return;
        for (const auto& item : answer) remote.push_back(OrdenData::fromJson(item));
      } catch (...) {
        platform::logLine(QStringLiteral("Error obteniendo órdenes remotas: ") + errorText(std::current_exception()));
        // A record that cannot be read may fail after others were added; none of a partly read
        // answer is shown.
        remote.clear();
      }
    }
    if (!self || mine != _fetch) co_return;  // a newer fetch shows its own list
    // Local orders come first, each part in its own order; the two are not sorted together.
    list.insert(list.end(), remote.begin(), remote.end());
    _listaOrdenes = std::move(list);
    _totalOrdenes = static_cast<int>(_listaOrdenes.size());
    _errorMessage.reset();
  } catch (...) {
    if (!self || mine != _fetch) co_return;
    _errorMessage = errorMessageOf(std::current_exception());
    _listaOrdenes.clear();
    _totalOrdenes = 0;
  }
  _isLoading = false;
  emit changed();
}

QCoro::Task<void> DashboardController::loadLogo() {
  emit changed();
  _empresaId = sessionCompany();
  // Cleared before the read, so a company without an image, or a failed read, does not keep the
  // previous company's logo.
  _logoBytes.reset();
  try {
    auto& p = _db->parametros();
    const auto rows = _db->select(p).where(p.empresa.eq(_empresaId)).limit(1).get();
    if (!rows.empty() && !rows.front().imagenBlob.isEmpty()) _logoBytes = rows.front().imagenBlob;
  } catch (...) {
    platform::logLine(QStringLiteral("Error cargando logo: ") + backend::failureWithTrace(std::current_exception()));
  }
  emit changed();
  co_return;
}

QCoro::Task<void> DashboardController::refreshForNewEmpresa() {
  QPointer<DashboardController> self(this);
  // Set before anything is read, because the logo and order queries both filter by it.
  _empresaId = sessionCompany();
  auto logo = loadLogo();
  co_await std::move(logo);
  auto fetch = fetchOrdenes();
  co_await std::move(fetch);
  if (self) emit changed();
}

std::optional<LocalMatch> DashboardController::findByNumber(const QString& noorden) {
  // These go first because their stored row may still carry the earlier number. If a row stored as
  // 15 is now shown as 20, a search for 20 finds it here, while one for 15 reaches the stored row
  // below and is turned down.
  auto& t = _db->ordenes();
  // An accepted order whose state is not stored yet goes by the number the
  // back end gave it, as it will once stored (db::KeptStates).
  for (qint64 id : db::KeptStates::orderIds(*_db, _empresaId)) {
    const auto kept = _db->select(t).where(t.empresaId.eq(_empresaId) && t.id.eq(id)).getSingleOrNull();
    if (!kept) continue;
    const db::Ordene shown = db::KeptStates::shown(*_db, *kept);
    if (shown.noorden == noorden) return LocalMatch{.localId = shown.id, .empresaId = shown.empresaId, .estado = shown.estado};
  }
  const auto stored = _db->select(t).where(t.noorden.eq(noorden) && t.empresaId.eq(_empresaId)).getSingleOrNull();
  if (!stored) return std::nullopt;
  const db::Ordene row = db::KeptStates::shown(*_db, *stored);
  if (row.noorden != noorden) return std::nullopt;  // stored under a number it no longer goes by
  return LocalMatch{.localId = row.id, .empresaId = row.empresaId, .estado = row.estado};
}

// Tries the number as given, then without leading zeros, then padded to six digits. "42" goes on
// to "000042", and "0042" to "42" and "000042". A text that is not an integer gets only the first
// try.
std::optional<LocalMatch> DashboardController::verificarOrdenLocal(const QString& n) {
  try {
    if (auto match = findByNumber(n)) return match;
  } catch (...) {
    platform::logLine(QStringLiteral("Error verificando orden local: ") + errorText(std::current_exception()));
    // A failure of the first lookup ends the check, while one in the loop below only moves on to
    // the next form.
    return std::nullopt;
  }
  bool isInteger = false;
  const qint64 value = n.toLongLong(&isInteger);
  if (!isInteger) return std::nullopt;
  const QString plain = QString::number(value);
  for (const QString& form : {plain, plain.rightJustified(6, QLatin1Char('0'))}) {
    if (form == n) continue;
    try {
      if (auto match = findByNumber(form)) return match;
    } catch (...) {
    }
  }
  return std::nullopt;
}

void DashboardController::onSearchChanged(const QString& text) {
  _searchText = text;
  emit changed();
  // Each change restarts the wait. A text that is not empty but under the minimum length only
  // cancels the pending search and leaves the list as it is; an emptied field fetches at once.
  _searchDebounce.stop();
  if (text.isEmpty()) {
    fetchOrdenes(QString());
  } else if (text.size() >= kSearchMinChars) {
    _searchDebounce.start(kSearchDelayMs);
  }
}

void DashboardController::clearSearch() {
  // Otherwise a pending search would fire later and fetch the same full list a second time.
  _searchDebounce.stop();
  _searchText.clear();
  emit changed();
  fetchOrdenes(QString());
}

QCoro::Task<void> DashboardController::cargarResumen() {
  QPointer<DashboardController> self(this);
  _cargandoResumen = true;
  emit changed();
  try {
    std::shared_ptr<backend::ApiService> api = _api;
    if (!api) throw std::runtime_error("ApiService no inicializado");
    auto call = api->getResumenOrdenes();
    backend::Json answer = co_await std::move(call);
    if (!self) co_return;
    // The answer is replaced only by an object whose "success" is the boolean true. The type is
    // tested before the value is read, since reading another type as a boolean throws. Otherwise
    // the earlier summary stays.
    const auto success = answer.is_object() ? answer.find("success") : answer.end();
    if (answer.is_object() && success != answer.end() && success->is_boolean() && success->get<bool>()) {
      _resumen = std::move(answer);
    }
  } catch (...) {
    platform::logLine(QStringLiteral("Error cargando resumen: ") + errorText(std::current_exception()));
    if (!self) co_return;
  }
  _cargandoResumen = false;
  emit changed();
}

std::vector<ResumenGrupo> DashboardController::resumenGrupos() const {
  return _resumen ? groupResumen(*_resumen) : std::vector<ResumenGrupo>{};
}

// Made at the first use after start or after init dropped it, with the service held at that
// moment. The hooks refer to this controller, which owns the helper.
ManualOrderSend& DashboardController::sender() {
  if (!_sender) {
    ManualOrderSend::Hooks hooks{
        .refreshList = [this]() -> QCoro::Task<void> {
          auto fetch = fetchOrdenes(_searchText);
          co_await std::move(fetch);
        },
        .refreshAll = [this]() -> QCoro::Task<void> {
          // The guard lives in the coroutine itself, so it can still be tested after the wait,
          // before the controller is used for the summary.
          QPointer<DashboardController> self(this);
          auto refresh = refreshForNewEmpresa();
          co_await std::move(refresh);
          if (!self) co_return;
          auto summary = cargarResumen();
          co_await std::move(summary);
        }};
    _sender = std::make_unique<ManualOrderSend>(_db, _api, std::move(hooks));
    connect(_sender.get(), &ManualOrderSend::changed, this, &DashboardController::changed);
  }
  return *_sender;
}

// The texts are taken by value, so the coroutine keeps its own copies until the send ends.
QCoro::Task<void> DashboardController::enviarOrden(qint64 localId, QString empresaId, QString colnoorden) {
  auto send = sender().enviarOrdenIndividual(localId, empresaId, colnoorden);
  co_await std::move(send);
}

}  // namespace orders
