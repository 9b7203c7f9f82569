#pragma once

#include "db/tables/precios.h"
#include "db/tables/productos.h"
#include "db/tables/stock.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace db {
class AppDatabase;
}

namespace pos {

// A product as the point of sale and the cart see it: the catalogue row with
// the price and discount of one price row, the stock of one stock row and the
// picture. An immutable value, built only by fromRows.
class Product {
 public:
  // Reads nothing: the price row gives `precio` and `descto` (each rounded to
  // four decimals; 0 without a row), the stock row `existencia` (0 without).
  static Product fromRows(const db::Producto& producto, const std::optional<db::Precio>& precio,
                          const std::optional<db::StockData>& stock, std::optional<QByteArray> imageBlob);

  // The picture of `archivoImagen` in the company's `archivo` rows, or none.
  static std::optional<QByteArray> getImageBlob(db::AppDatabase& database, const QString& empresa,
                                                qint64 archivoImagen);

  const QString& producto() const { return _producto; }
  const QString& descripcion() const { return _descripcion; }
  const QString& clase() const { return _clase; }
  const QString& marca() const { return _marca; }
  const QString& medida() const { return _medida; }
  const QString& impuesto() const { return _impuesto; }
  const std::optional<QByteArray>& imageBlob() const { return _imageBlob; }
  double precio() const { return _precio; }
  double descto() const { return _descto; }
  double factor() const { return _factor; }
  double existencia() const { return _existencia; }

  // Whether the product bears the till's tax rate (`impuesto` "S").
  bool isTaxed() const { return _impuesto == QLatin1String("S"); }

  // The stock text: whole packages and fractions when `factor` is above 1
  // ("2 Uni y 6 Fr", "2 Uni", "5 Fr"), else the quantity and the unit
  // abbreviation ("7 UNID", "3.25").
  QString stockDescripcion() const;
  // `medida` trimmed, cut to its first four characters.
  QString unidadAbrevia() const;

  static double _round4(double value);
  static QString _formatCantidad(double value);

  bool operator==(const Product&) const = default;

 private:
  Product() = default;

  QString _producto;
  QString _descripcion;
  QString _clase;
  QString _marca;
  QString _medida;
  QString _impuesto;
  std::optional<QByteArray> _imageBlob;
  double _precio = 0.0;
  double _descto = 0.0;
  double _factor = 0.0;
  double _existencia = 0.0;
};

}  // namespace pos
