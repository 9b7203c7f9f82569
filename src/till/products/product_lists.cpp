/*
 * Turns catalogue rows into pos::Product values priced and stocked for one till. Each list first
 * settles the company, price list and warehouse of the session, then runs one joined query that
 * gives product and price together. Stock and picture are read separately for each product kept,
 * so the number of reads grows with the rows and the limits keep it small.
 */
#include "till/products/product_lists.h"

#include "db/app_database.h"
#include "db/session_till.h"
#include "platform/log.h"
#include "pos/sale_session.h"

#include <exception>

namespace till {

namespace {

struct TillPricing {
  QString empresa;
  QString priceList;
  QString warehouse;
};

// The company is read once and carried along, so the till row and the later price and stock
// conditions all speak of the same one.
TillPricing sessionPricing(db::AppDatabase& database) {
  const QString empresa = pos::SaleSession::empresa();
  const auto till = db::SessionTill::find(database, empresa, pos::SaleSession::login());
  return {empresa, db::SessionTill::priceListOf(till), db::SessionTill::warehouseOf(till)};
}

// Active products of the company priced above 0 in the price list, with
// `extra` added to the conditions.
std::vector<db::JoinedRow> pricedProducts(db::AppDatabase& database, const TillPricing& till,
                                          const std::optional<db::Condition>& extra, int limit) {
  const db::ProductosTable& productos = database.productos();
  const db::PreciosTable& precios = database.precios();
  db::Condition where = productos.empresaId.eq(till.empresa);
  if (extra) where = where && *extra;
  // The join alone would give a product once for each of its price rows; the condition on `codigo`
  // keeps those of the till's list. The limit counts joined rows.
  return database.select(productos)
      .join({db::innerJoin(precios, productos.empresaId.eq(precios.empresaId) && productos.producto.eq(precios.producto))})
      .where(where && productos.estado.eq(QStringLiteral("A")) &&
             precios.codigo.eq(till.priceList) && precios.precio.gt(0.0))
      .limit(limit)
      .get();
}

std::optional<db::StockData> stockRow(db::AppDatabase& database, const TillPricing& till, const QString& producto) {
  const db::StockTable& stock = database.stock();
  return database.select(stock)
      .where(stock.empresaId.eq(till.empresa) && stock.bodega.eq(till.warehouse) && stock.producto.eq(producto))
      .getFirstOrNull();
}

}  // namespace

std::vector<pos::Product> ProductLists::getListFromDatabase(db::AppDatabase& database) {
  const TillPricing till = sessionPricing(database);
  const db::ProductosTable& productos = database.productos();
  std::vector<pos::Product> out;
  for (const db::JoinedRow& row : pricedProducts(database, till, std::nullopt, kFirstPageSize)) {
    const db::Producto producto = row.readTable(productos);
    const db::Precio precio = row.readTable(database.precios());
    // The same test as in the statement, made again on the value as mapped; written this way it
    // also drops a NaN.
    if (!(precio.precio > 0)) continue;
    out.push_back(pos::Product::fromRows(producto, precio, stockRow(database, till, producto.producto),
                                         pos::Product::getImageBlob(database, till.empresa, producto.archivoImagen)));
  }
  return out;
}

std::vector<pos::Product> ProductLists::getSimilarProducts(db::AppDatabase& database, const QString& producto,
                                                           const QString& clase) {
  std::vector<pos::Product> out;
  // Finding the till is inside the try too, so a failure there ends in the empty list as well.
  try {
    const TillPricing till = sessionPricing(database);
    const db::ProductosTable& productos = database.productos();
    // The product itself is left out by the statement, so it does not use up one of the ten
    // places.
    const db::Condition sameClass = productos.clase.eq(clase) && productos.producto.isNot(producto);
    for (const db::JoinedRow& row : pricedProducts(database, till, sameClass, kSimilarSize)) {
      const db::Producto similar = row.readTable(productos);
      const auto stock = stockRow(database, till, similar.producto);
      // Tested before the picture is read, which spares that read for a dropped product. Dropped
      // rows are not replaced: with 4 of 10 out of stock, 6 are returned.
      if (!stock || !(stock->existencia > 0)) continue;
      out.push_back(pos::Product::fromRows(similar, row.readTable(database.precios()), stock,
                                           pos::Product::getImageBlob(database, till.empresa, similar.archivoImagen)));
    }
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("Error obteniendo productos similares: ") + QString::fromUtf8(e.what()));
    // Products gathered before the failure are dropped, so the caller gets a complete list or
    // none.
    out.clear();
  }
  return out;
}

}  // namespace till
