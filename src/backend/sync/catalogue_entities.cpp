// The 17 downloaded entities: key, endpoint, table and record converter.
#include "backend/sync/catalogue_download.h"
#include "backend/sync/format_exception.h"
#include "backend/sync/sync_log.h"
#include "db/app_database.h"
#include "platform/json_nesting.h"
#include "platform/log.h"

#include <stdexcept>

namespace backend {
namespace {

// The longest part of a bad record that goes to the log (records hold
// customers' personal data).
constexpr size_t kLoggedRecordPrefix = 200;

using Adapt = Json (*)(const Json&);

// "clientes2" records may name the identification "cliente" and the
// coordinates "coordenadasgps".
Json adaptCliente2(const Json& record) {
  Json copy = record;
  if (copy.contains("cliente") && !copy.contains("idt")) copy["idt"] = copy["cliente"];
  if (copy.contains("coordenadasgps") && !copy.contains("coordenadasGps")) copy["coordenadasGps"] = copy["coordenadasgps"];
  return copy;
}

template <class Row, class Table>
RecordsOutcome upsertRecords(db::AppDatabase& database, Table& (db::AppDatabase::*accessor)(), const Json& records,
                             const QString& endpoint, Adapt adapt) {
  RecordsOutcome outcome;
  Table& table = (database.*accessor)();
  database.batch([&](db::Batch& batch) {
    for (const Json& record : records) {
      // Reading, adapting and printing a record recurse once per level of it.
      const bool tooDeep = platform::nestedDeeperThan(record);
      try {
        if (!record.is_object()) throw FormatException(QStringLiteral("el registro no es un objeto JSON"));
        if (tooDeep) {
          throw FormatException(
              QStringLiteral("el registro anida más de %1 niveles").arg(platform::kMaxJsonNesting));
        }
        batch.upsert(table, Row::fromJson(adapt ? adapt(record) : record).toCompanion());
        ++outcome.stored;
      } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        std::string shown = tooDeep ? std::string("(omitido)") : record.dump();
        if (shown.size() > kLoggedRecordPrefix) shown = shown.substr(0, kLoggedRecordPrefix) + "...";
        const QString text = QStringLiteral("%1\nStack: %2\nRegistro: %3\n")
                                 .arg(failureText(failure), failureWithTrace(failure).section(u'\n', 1),
                                      QString::fromStdString(shown));
        platform::logLine(QStringLiteral("[SYNC SERVICE][ERROR] Fallo insertando en %1: %2").arg(endpoint, text));
        outcome.errors << text;
      }
    }
  });
  return outcome;
}

template <class Row, class Table>
TablaSyncConfig entity(const char* key, const char* endpoint, Table& (db::AppDatabase::*accessor)(),
                       Adapt adapt = nullptr) {
  return TablaSyncConfig{
      QString::fromUtf8(key), QString::fromUtf8(endpoint), QString::fromUtf8(Table::Columns::decl().sqlNameUtf8.c_str()),
      [accessor, adapt](db::AppDatabase& database, const Json& records, const QString& name) {
        return upsertRecords<Row, Table>(database, accessor, records, name, adapt);
      }};
}

const std::vector<TablaSyncConfig>& entities() {
  using A = db::AppDatabase;
  static const std::vector<TablaSyncConfig> all{
      entity<db::Periodo>("Periodo", "periodos", &A::periodos),
      entity<db::Caja>("Caja", "cajas", &A::cajas),
      entity<db::Bodega>("Bodega", "bodegas", &A::bodegas),
      entity<db::Producto>("Producto", "productos", &A::productos),
      entity<db::Precio>("Precio", "precios", &A::precios),
      entity<db::Precios2Data>("Precios2Data", "precios2", &A::precios2),
      entity<db::StockData>("StockData", "existencias", &A::stock),
      entity<db::Impuesto>("Impuestos", "impuestos", &A::impuestos),
      entity<db::TipoprecioData>("Tipoprecio", "tipoPrecio", &A::tipoprecio),
      entity<db::TiposCliente>("TiposCliente", "tiposClientes", &A::tiposClientes),
      entity<db::SubtiposCliente>("SubtiposCliente", "subtiposClientes", &A::subtiposClientes),
      entity<db::TipoidenData>("TipoidenData", "tipoIden", &A::tipoiden),
      entity<db::Termino>("Terminos", "terminosCxc", &A::terminos),
      entity<db::FormasPagoData>("FormasPago", "formasPago", &A::formasPago),
      entity<db::Cliente>("Cliente", "clientes", &A::clientes),
      entity<db::Clientes2Data>("Cliente2", "clientes2", &A::clientes2, adaptCliente2),
      entity<db::Ingrediente>("Ingredientes", "ingredientes", &A::ingredientes),
  };
  return all;
}

}  // namespace

const QStringList& tablasASincronizar() {
  static const QStringList keys = [] {
    QStringList list;
    for (const TablaSyncConfig& config : entities()) list << config.key;
    return list;
  }();
  return keys;
}

const TablaSyncConfig& obtenerConfigTabla(const QString& key) {
  for (const TablaSyncConfig& config : entities()) {
    if (config.key == key) return config;
  }
  throw std::out_of_range("unknown synchronisation entity: " + key.toStdString());
}

}  // namespace backend
