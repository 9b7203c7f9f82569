#pragma once

#include "db/tables/precios.h"
#include "db/tables/productos.h"
#include "db/tables/stock.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace db {
class AppDatabase;
}

namespace orders {

// One product as the order-taking screens use it: the product row with its
// price in one price list, its stock in one warehouse and its picture.
struct Product {
  QString producto;     // product code
  QString descripcion;
  QString marca;
  double precio = 0;    // list price, four decimals
  double descto = 0;    // list discount percentage, four decimals
  double existencia = 0;
  double factor = 0;    // fraction units in one whole unit
  QString medida;       // unit of measure
  QString clase;
  QString impuesto;     // tax flag ("S" when taxed)
  std::optional<QByteArray> imagenBlob;
  // Where the picture is: the product's company and its `archivo_imagen`.
  QString empresaId;
  qint64 archivoImagen = 0;

  // Price and discount are rounded to four decimals; no stock row gives 0.
  static Product fromRows(const db::Producto& producto, const db::Precio& precio,
                          const std::optional<db::StockData>& stock, std::optional<QByteArray> image);

  // The picture of the company's `archivo` row named by `archivoImagen`, or none.
  static std::optional<QByteArray> getImageBlob(db::AppDatabase& database, const QString& empresa,
                                                qint64 archivoImagen);

  // Whether the tax flag, upper-cased, is "S".
  bool isTaxed() const;
  // The stock as the product detail shows it: whole units and fraction
  // units when the product is sold by fractions, else the quantity.
  QString stockText() const;

  // The warehouse of the session's user: the `bodega` of the user's till in
  // the company, "01" without a user row, till or warehouse.
  static QString resolveBodega(db::AppDatabase& database, const QString& empresa);
  // Up to ten other products of the same class of the session's company with
  // a price above 0 (in `tipoPrecio` when one is given), their stock in the
  // user's warehouse (0 without a row) and their pictures.
  static std::vector<Product> getSimilarProducts(db::AppDatabase& database, const QString& producto,
                                                 const QString& clase, const std::optional<QString>& tipoPrecio);
};

}  // namespace orders
