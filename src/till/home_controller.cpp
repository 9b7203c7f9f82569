/*
 * Reads the sales list, the logo and the till's description from the local database and prints
 * single sales. Each of these first takes the company or user from the session where it needs
 * them, so a changed session counts at the next load. loadVentas turns rows into VentaItem values
 * with customer name, total, state label and date. Database failures are logged and end in empty
 * or fallback values, while printVenta returns them as a failed result. The changed signal
 * surrounds loading and printing so that a view can follow isLoading and isPrinting.
 */
#include "till/home_controller.h"

#include "till/feedback.h"
#include "backend/start_data.h"

#include "backend/auth_storage.h"
#include "backend/sync/sync_error_text.h"
#include "db/app_database.h"
#include "db/kept_states.h"
#include "platform/log.h"

#include <QPointer>

namespace till {

namespace {

// Without stored user data this is an empty object, so callers can test for keys directly.
backend::Json sessionMap() { return backend::AuthStorage::getUserData().value_or(backend::Json::object()); }

// Never lets a lookup failure reach the list: a blank code gives "CONSUMIDOR FINAL", and an
// unknown customer or a failed query gives the trimmed code itself.
QString customerName(db::AppDatabase& database, const QString& empresa, const QString& code) {
  const QString trimmed = code.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("CONSUMIDOR FINAL");
  try {
    const db::ClientesTable& clientes = database.clientes();
    const auto row =
        database.select(clientes).where(clientes.empresaId.eq(empresa) && clientes.idt.eq(trimmed)).getSingleOrNull();
    if (!row) return trimmed;
    return row->nombreRazonsocial;
  } catch (const std::exception&) {
    return trimmed;
  }
}

// A sale without lines totals 0. A failed query throws, and loadVentas deals with it.
double linesTotal(db::AppDatabase& database, const QString& empresa, qint64 id) {
  double total = 0;
  const db::Ventasp1Table& lines = database.ventasp1();
  for (const auto& line : database.select(lines).where(lines.empresaId.eq(empresa) && lines.id.eq(id)).get()) {
    total += line.total;
  }
  return total;
}

}  // namespace

QString ventaFiltroName(VentaFiltro filtro) {
  switch (filtro) {
    case VentaFiltro::todas: return QStringLiteral("VentaFiltro.todas");
    case VentaFiltro::pendientes: return QStringLiteral("VentaFiltro.pendientes");
    case VentaFiltro::error: return QStringLiteral("VentaFiltro.error");
  }
  return {};
}

// Checks the label first and then the row's own status. A sale with estado "#" and status "C" is
// labelled "Error" but still counts as printable through its status.
bool VentaItem::printable() const {
  if (estadoLabel == QLatin1String("Cerrada") || estadoLabel == QLatin1String("Enviada")) return true;
  const backend::Json json = HomeController::toJsonSafe(venta).value_or(backend::Json::object());
  const QString status = backend::StartData::text(json, "status");
  return status == QLatin1String("C") || status == QLatin1String("E");
}

HomeController::HomeController(std::shared_ptr<db::AppDatabase> database) : db(std::move(database)) { _readCompany(); }

// A missing or null company becomes "000", so the queries always have a company to compare with.
void HomeController::_readCompany() {
  const backend::Json session = sessionMap();
  ciadefault = session.contains("ciadefault") && !session.at("ciadefault").is_null()
                   ? backend::StartData::text(session, "ciadefault")
                   : QStringLiteral("000");
}

// The tasks start when called, and neither body waits on anything, so the logo is done before the
// sales are read and the returned tasks can be dropped.
void HomeController::onStart() {
  loadLogo();
  loadVentas();
}

std::optional<backend::Json> HomeController::toJsonSafe(const db::VentaspData& row) {
  try {
    return row.toJson();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// estado is tested before status, so estado "#" with status "C" gives "Error", not "Cerrada". An
// unknown status is shown as it stands.
std::pair<QString, QString> HomeController::estadoOf(const db::VentaspData& row) {
  const QString notas = row.notas.value_or(QString());
  if (row.estado == QLatin1String("E")) return {QStringLiteral("Enviada"), notas};
  if (row.estado == QLatin1String("#")) {
    // The notes stand in only when errormsg is null; an empty errormsg is used as it is.
    const QString error = row.errormsg ? *row.errormsg : notas;
    return {QStringLiteral("Error"), backend::sanitizeSyncError(error)};
  }
  if (row.status == QLatin1String("C")) return {QStringLiteral("Cerrada"), notas};
  if (row.status == QLatin1String("E")) return {QStringLiteral("Enviada"), notas};
  if (row.status == QLatin1String("A")) return {QStringLiteral("Activa"), notas};
  return {row.status, notas};
}

// Builds the new list aside and replaces ventas at the end, so the old list stays in place during
// the load. A failure of the whole query still clears isLoading and leaves whatever was built
// until then.
QCoro::Task<void> HomeController::loadVentas() {
  isLoading = true;
  emit changed();
  _readCompany();
  const QString login = backend::StartData::text(sessionMap(), "usr_id");
  std::vector<VentaItem> built;
  try {
    if (!db) throw std::runtime_error("sin base de datos");
    const db::VentaspTable& ventasp = db->ventasp();
    db::Condition condition =
        ventasp.empresaId.eq(ciadefault) && ventasp.idLogin.eq(login) && ventasp.nocierre.eq(qint64(0));
    // A sale the back end accepted is sent, also while the disk has had no
    // room to store its state (db::KeptStates).
    const std::vector<qint64> sent = db::KeptStates::saleIds(*db, ciadefault);
    if (filtro == VentaFiltro::pendientes) {
      condition = condition && ventasp.estado.eq(QStringLiteral("P")) && ventasp.id.notIn(sent);
    }
    if (filtro == VentaFiltro::error) {
      condition = condition && ventasp.estado.eq(QStringLiteral("#")) && ventasp.id.notIn(sent);
    }
    // The limit applies after the filter and the descending order, so the list holds the highest
    // matching ids, at most kMaxVentas of them.
    const auto rows = db->select(ventasp).where(condition).orderBy({ventasp.id.desc()}).limit(kMaxVentas).get();
    for (const db::VentaspData& stored : rows) {
      const db::VentaspData row = db::KeptStates::shown(*db, stored);
      // A failure in one sale skips that sale and keeps the rest of the list.
      try {
        VentaItem item;
        item.venta = row;
        item.clienteNombre = customerName(*db, ciadefault, row.cliente);
        // A failed sum costs only the total: the sale stays in the list with 0 instead of falling
        // to the outer handler.
        try {
          item.total = linesTotal(*db, ciadefault, row.id);
        } catch (const std::exception& e) {
          platform::logLine(QStringLiteral("Warning: error sumando detalles de venta %1: ").arg(row.id) + errorText(e));
          item.total = 0;
        }
        std::tie(item.estadoLabel, item.detalle) = estadoOf(row);
        // Must come after estadoOf has set the label. An active sale shows 0 even when its lines
        // add up to more.
        if (item.estadoLabel == QLatin1String("Activa")) item.total = 0;
        const std::optional<backend::Json> json = toJsonSafe(row);
        // Takes the date from the JSON only when it is an integer there; otherwise it is computed
        // from the row as milliseconds since the epoch.
        if (json && json->contains("fecha") && json->at("fecha").is_number_integer()) {
          item.fecha = json->at("fecha").get<qint64>();
        } else {
          item.fecha = row.fecha.toMSecsSinceEpoch();
        }
        built.push_back(std::move(item));
      } catch (const std::exception& e) {
        platform::logLine(QStringLiteral("HomeController.loadVentas: error procesando una venta: ") + errorText(e));
      }
    }
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("HomeController.loadVentas error: ") + errorText(e));
  }
  ventas = std::move(built);
  isLoading = false;
  emit changed();
  co_return;
}

QCoro::Task<void> HomeController::loadLogo() {
  emit changed();
  _readCompany();
  try {
    // Cleared before the query, so a company without a row or with an empty image does not keep
    // the previous company's logo.
    logoBytes.reset();
    if (db) {
      const db::ParametrosTable& table = db->parametros();
      const auto row = db->select(table).where(table.empresa.eq(ciadefault)).limit(1).getSingleOrNull();
      if (row && !row->imagenBlob.isEmpty()) logoBytes = row->imagenBlob;
    }
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("HomeController.loadLogo error: ") + errorText(e));
    logoBytes.reset();
  }
  emit changed();
  co_return;
}

// Gives none when the session has no user. With a user it always gives a text: a missing user row,
// till or description, or a failed query, ends as "Sin caja activa".
QCoro::Task<std::optional<QString>> HomeController::getCajaDescripcion() {
  _readCompany();
  const backend::Json session = sessionMap();
  if (!session.contains("usr_id") || session.at("usr_id").is_null()) co_return std::nullopt;
  const QString login = backend::StartData::text(session, "usr_id");
  QString description;
  try {
    if (db) {
      const db::UsuariosTable& users = db->usuarios();
      const auto user = db->select(users).where(users.login.eq(login)).getSingleOrNull();
      const QString caja = user ? user->caja : QString();
      const db::CajasTable& cajas = db->cajas();
      const auto till = db->select(cajas).where(cajas.empresaId.eq(ciadefault) && cajas.caja.eq(caja)).getSingleOrNull();
      if (till) description = till->descripcion;
    }
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("HomeController.getCajaDescripcion error: ") + errorText(e));
  }
  co_return description.isEmpty() ? QStringLiteral("Sin caja activa") : description;
}

QCoro::Task<void> HomeController::setFiltroVentas(VentaFiltro value) {
  // Choosing the same filter again does nothing while there are sales, but reloads when the list
  // is empty.
  if (value == filtro && !ventas.empty()) co_return;
  filtro = value;
  emit changed();
  auto loading = loadVentas();
  co_await std::move(loading);
}

// The sale is taken by value, so it lives in the coroutine while printing waits. Exceptions become
// a failed result, and isPrinting is cleared in either case if the controller still exists.
QCoro::Task<printing::PrintResult> HomeController::printVenta(db::VentaspData venta) {
  // Turns null when the controller is destroyed during a wait, so it must be checked after each
  // co_await before a member is used.
  QPointer<HomeController> self(this);
  isPrinting = true;
  emit changed();
  printing::PrintResult result;
  try {
    const std::optional<backend::Json> json = toJsonSafe(venta);
    QString caja = QStringLiteral("001");
    // The first non-null value wins: "caja", then "codcaja", then "001".
    if (json && json->contains("caja") && !json->at("caja").is_null()) {
      caja = backend::StartData::text(*json, "caja");
    } else if (json && json->contains("codcaja") && !json->at("codcaja").is_null()) {
      caja = backend::StartData::text(*json, "codcaja");
    }
    if (!db) throw std::runtime_error("sin base de datos");
    // The job owns what it works on: the database and the service stay alive
    // through it even when this controller goes first.
    std::shared_ptr<db::AppDatabase> database = db;
    std::shared_ptr<printing::TicketService> service = ticketService;
    auto loading = service->loadPrinterParams(*database);
    const printing::PrinterParams params = co_await std::move(loading);
    // The controller is gone, so this leaves at once without touching isPrinting or emitting.
    if (!self) co_return printing::PrintResult::failure(QStringLiteral("Error imprimiendo"));
    std::optional<qint64> id = venta.id;
    // An id in the JSON replaces the row's id. Text "12" gives 12, while "12a" does not parse and
    // leads to the invalid-id failure below; with no id in the JSON the row's own id is used.
    if (json && json->contains("id") && !json->at("id").is_null()) {
      bool ok = false;
      const qint64 parsed = backend::StartData::text(*json, "id").toLongLong(&ok);
      id = ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    if (!id) {
      result = printing::PrintResult::failure(QStringLiteral("ID de venta inválido"));
    } else {
      auto printing = service->printVentaById(caja, *database, params.destination, params.paper, params.port,
                                                   params.saveRendered, params.templateIsAsset, params.templatePath,
                                                   *id);
      result = co_await std::move(printing);
    }
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("HomeController.printVenta error: ") + errorText(e));
    result = printing::PrintResult::failure(QStringLiteral("Excepción imprimiendo: ") + errorText(e));
  }
  // The ticket may have been printed after the controller went, so the real result is still
  // returned, but no member is touched.
  if (!self) co_return result;
  isPrinting = false;
  emit changed();
  co_return result;
}

}  // namespace till
