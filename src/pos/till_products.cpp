/*
 * Reads the price row and the stock row of one catalogue product and hands them, with its picture,
 * to Product::fromRows. Both lookups match empresa and product code, then differ in the last key:
 * price list or warehouse.
 */
#include "pos/till_products.h"

#include "db/app_database.h"

namespace pos {

Product TillProducts::build(db::AppDatabase& database, const QString& empresa, const db::Producto& producto,
                            const QString& priceList, const QString& warehouse) {
  const db::PreciosTable& precios = database.precios();
  const auto price = database.select(precios)
                         .where(precios.empresaId.eq(empresa) && precios.producto.eq(producto.producto) &&
                                precios.codigo.eq(priceList))
                         .getFirstOrNull();
  // A product without a matching price or stock row is not dropped here: the empty result goes on
  // to Product::fromRows.
  const db::StockTable& stock = database.stock();
  const auto stockRow = database.select(stock)
                            .where(stock.empresaId.eq(empresa) && stock.producto.eq(producto.producto) &&
                                   stock.bodega.eq(warehouse))
                            .getFirstOrNull();
  return Product::fromRows(producto, price, stockRow, Product::getImageBlob(database, empresa, producto.archivoImagen));
}

}  // namespace pos
