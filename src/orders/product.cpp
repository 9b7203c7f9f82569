#include "orders/product.h"

#include "db/product_image.h"
#include "orders/rounding.h"

namespace orders {

Product Product::fromRows(const db::Producto& producto, const db::Precio& precio,
                          const std::optional<db::StockData>& stock, std::optional<QByteArray> image) {
  Product p;
  p.producto = producto.producto;
  p.descripcion = producto.descripcion;
  p.marca = producto.marca;
  p.precio = round4(precio.precio);
  p.descto = round4(precio.descto);
  p.existencia = stock ? stock->existencia : 0.0;
  p.factor = producto.factor;
  p.medida = producto.medida;
  p.clase = producto.clase;
  p.impuesto = producto.impuesto;
  p.imagenBlob = std::move(image);
  return p;
}

std::optional<QByteArray> Product::getImageBlob(db::AppDatabase& database, const QString& empresa,
                                                qint64 archivoImagen) {
  return db::ProductImage::bytesFor(database, empresa, archivoImagen);
}

bool Product::isTaxed() const { return impuesto.toUpper() == QLatin1String("S"); }

}  // namespace orders
