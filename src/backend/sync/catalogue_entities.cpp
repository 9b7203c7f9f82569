// The 17 downloaded entities: key, endpoint, table and the keys a record may
// carry under another name.
#include "backend/sync/catalogue_download.h"
#include "db/app_database.h"

#include <stdexcept>

namespace backend {
namespace {

template <class Table>
TablaSyncConfig entity(const char* key, const char* endpoint, std::vector<KeyAlias> aliases = {}) {
  // The setting keeps this object's address, so decl() has to return a reference to something that
  // outlives the list below.
  const db::TableSpec& declared = Table::Columns::decl();
  return TablaSyncConfig{QString::fromUtf8(key), QString::fromUtf8(endpoint), QString::fromUtf8(declared.sqlNameUtf8.c_str()),
                         &declared, std::move(aliases)};
}

// Built once, on the first call, and constant from then on, so references to its elements stay
// valid until the program ends. The order of the entries is the download order, and each key must
// be unique because a lookup stops at the first match.
const std::vector<TablaSyncConfig>& entities() {
  static const std::vector<TablaSyncConfig> all{
      entity<db::PeriodosTable>("Periodo", "periodos"),
      entity<db::CajasTable>("Caja", "cajas"),
      entity<db::BodegasTable>("Bodega", "bodegas"),
      entity<db::ProductosTable>("Producto", "productos"),
      entity<db::PreciosTable>("Precio", "precios"),
      entity<db::Precios2Table>("Precios2Data", "precios2"),
      entity<db::StockTable>("StockData", "existencias"),
      entity<db::ImpuestosTable>("Impuestos", "impuestos"),
      entity<db::TipoprecioTable>("Tipoprecio", "tipoPrecio"),
      entity<db::TiposClientesTable>("TiposCliente", "tiposClientes"),
      entity<db::SubtiposClientesTable>("SubtiposCliente", "subtiposClientes"),
      entity<db::TipoidenTable>("TipoidenData", "tipoIden"),
      entity<db::TerminosTable>("Terminos", "terminosCxc"),
      entity<db::FormasPagoTable>("FormasPago", "formasPago"),
      entity<db::ClientesTable>("Cliente", "clientes"),
      // "clientes2" records may name the identification "cliente" and the
      // coordinates "coordenadasgps".
      entity<db::Clientes2Table>("Cliente2", "clientes2", {{"idt", "cliente"}, {"coordenadasGps", "coordenadasgps"}}),
      entity<db::IngredientesTable>("Ingredientes", "ingredientes"),
  };
  return all;
}

}  // namespace

// The keys are copied from the settings list, so each of them is sure to be found by
// obtenerConfigTabla.
const QStringList& tablasASincronizar() {
  static const QStringList keys = [] {
    QStringList list;
    for (const TablaSyncConfig& config : entities()) list << config.key;
    return list;
  }();
  return keys;
}

// The comparison is exact and takes the key, not the endpoint: "Precios2Data" is found, "precios2"
// throws. It returns a reference into the static list, which matters because a download hands the
// setting's address to jobs on the worker.
const TablaSyncConfig& obtenerConfigTabla(const QString& key) {
  for (const TablaSyncConfig& config : entities()) {
    if (config.key == key) return config;
  }
  throw std::out_of_range("unknown synchronisation entity: " + key.toStdString());
}

}  // namespace backend
