/*
 * Gathers a catalogue row and its optional price and stock rows into one value, and words that
 * value's stock for display. fromRows copies all it needs, so the texts are worked out later from
 * the stored fields alone. The picture lookup is the one step that goes to the database, and its
 * caller hands the result to fromRows.
 */
#include "pos/product.h"

#include "db/app_database.h"
#include "db/product_image.h"
#include "pos/money.h"
#include "pos/number_text.h"

#include <cmath>

namespace pos {

Product Product::fromRows(const db::Producto& producto, const std::optional<db::Precio>& precio,
                          const std::optional<db::StockData>& stock, std::optional<QByteArray> imageBlob) {
  Product p;
  p._producto = producto.producto;
  p._descripcion = producto.descripcion;
  p._clase = producto.clase;
  p._marca = producto.marca;
  p._medida = producto.medida;
  p._impuesto = producto.impuesto;
  p._factor = producto.factor;
  // Without a price row both fields keep their initial 0.0.
  if (precio) {
    p._precio = _round4(precio->precio);
    p._descto = _round4(precio->descto);
  }
  p._existencia = stock ? stock->existencia : 0.0;
  p._imageBlob = std::move(imageBlob);
  return p;
}

std::optional<QByteArray> Product::getImageBlob(db::AppDatabase& database, const QString& empresa,
                                                qint64 archivoImagen) {
  return db::ProductImage::bytesFor(database, empresa, archivoImagen);
}

QString Product::stockDescripcion() const {
  if (_factor > 1) {
    // With factor 12 and existencia 30, units is trunc(2.5) = 2 and rest is 30 - 24 = 6; with
    // existencia 5, units is 0 and only the fractions are shown.
    const double units = std::trunc(_existencia / _factor);
    const double rest = _existencia - units * _factor;
    const QString unitsText = QString::number(qint64(units));
    if (units > 0 && rest > 0) return unitsText + QStringLiteral(" Uni y ") + _formatCantidad(rest) + QStringLiteral(" Fr");
    if (units > 0) return unitsText + QStringLiteral(" Uni");
    return _formatCantidad(rest) + QStringLiteral(" Fr");
  }
  const QString abbreviation = unidadAbrevia();
  const QString quantity = _formatCantidad(_existencia);
  return abbreviation.isEmpty() ? quantity : quantity + QLatin1Char(' ') + abbreviation;
}

QString Product::unidadAbrevia() const { return _medida.trimmed().left(4); }

double Product::_round4(double value) { return Money::round4(value); }

QString Product::_formatCantidad(double value) { return NumberText::cantidad(value); }

}  // namespace pos
