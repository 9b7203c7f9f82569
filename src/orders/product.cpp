/*
 * Builds products from database rows, words their stock, and finds others of the same class. The
 * similar-product search narrows step by step: candidates first, then those with a price, then
 * their stock in the user's warehouse, and each survivor is put together by fromRows.
 */
#include "orders/product.h"

#include "backend/sync/money_text.h"
#include "db/app_database.h"
#include "db/product_image.h"
#include "orders/money_text.h"
#include "orders/rounding.h"
#include "orders/session.h"

#include <cmath>
#include <map>

namespace orders {

// Price and discount are rounded to four decimals here, so later sums start from the rounded
// values. A missing stock row counts as 0 in stock.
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
  p.empresaId = producto.empresaId;
  p.archivoImagen = producto.archivoImagen;
  return p;
}

std::optional<QByteArray> Product::getImageBlob(db::AppDatabase& database, const QString& empresa,
                                                qint64 archivoImagen) {
  return db::ProductImage::bytesFor(database, empresa, archivoImagen);
}

bool Product::isTaxed() const { return impuesto.toUpper() == QLatin1String("S"); }

QString Product::stockText() const {
  // Whole units are split off only when there is more than one factor's worth. With a factor of
  // 12, a stock of 30 reads 2 u. and 6 fracción, 24 reads 2 u., and exactly 12 falls through to
  // the plain form.
  if (factor > 1 && existencia > factor) {
    const qint64 units = static_cast<qint64>(std::trunc(existencia / factor));
    const double rest = std::fmod(existencia, factor);
    if (rest > 0) {
      return QStringLiteral("Stock: %1 u. y %2 fracción (%3)").arg(units).arg(backend::fixedText(rest, 0), medida);
    }
    return QStringLiteral("Stock: %1 u. (%2)").arg(units).arg(medida);
  }
  return QStringLiteral("Stock: %1 (%2)").arg(decimalText(existencia), medida);
}

// Goes from the logged-in user to that user's till in the company, and from there to its
// warehouse. A gap at any step gives "01".
QString Product::resolveBodega(db::AppDatabase& database, const QString& empresa) {
  auto& u = database.usuarios();
  const auto user = database.select(u).where(u.login.eq(sessionLogin())).getSingleOrNull();
  if (!user) return QStringLiteral("01");
  auto& c = database.cajas();
  const auto till = database.select(c).where(c.empresaId.eq(empresa) && c.caja.eq(user->caja)).getSingleOrNull();
  if (!till || till->bodega.isEmpty()) return QStringLiteral("01");
  return till->bodega;
}

std::vector<Product> Product::getSimilarProducts(db::AppDatabase& database, const QString& producto,
                                                 const QString& clase, const std::optional<QString>& tipoPrecio) {
  const QString empresa = sessionCompany();
  const QString bodega = resolveBodega(database, empresa);
  auto& p = database.productos();
  // The limit of ten applies before prices are checked, so the result can be shorter.
  const auto candidates =
      database.select(p).where(p.empresaId.eq(empresa) && p.clase.eq(clase) && p.producto.isNot(producto)).limit(10).get();
  if (candidates.empty()) return {};

  std::vector<QString> codes;
  for (const auto& c : candidates) codes.push_back(c.producto);
  auto& pr = database.precios();
  db::Condition priceWhere = pr.empresaId.eq(empresa) && pr.producto.isIn(codes) && pr.precio.gt(0.0);
  // Without a price type, prices of every type qualify.
  if (tipoPrecio && !tipoPrecio->isEmpty()) priceWhere = priceWhere && pr.codigo.eq(*tipoPrecio);
  std::map<QString, db::Precio> prices;
  // emplace keeps the first row read for a product and ignores further ones.
  for (const auto& row : database.select(pr).where(priceWhere).get()) prices.emplace(row.producto, row);

  std::vector<QString> kept;
  for (const auto& c : candidates) {
    if (prices.count(c.producto)) kept.push_back(c.producto);
  }
  if (kept.empty()) return {};
  auto& st = database.stock();
  std::map<QString, db::StockData> stock;
  for (const auto& row :
       database.select(st).where(st.empresaId.eq(empresa) && st.bodega.eq(bodega) && st.producto.isIn(kept)).get()) {
    stock.emplace(row.producto, row);
  }
  std::vector<Product> similar;
  // Walks the candidates rather than the maps, which keeps the order of the first query. Images
  // are read only for products that have a price.
  for (const auto& c : candidates) {
    const auto price = prices.find(c.producto);
    if (price == prices.end()) continue;
    const auto found = stock.find(c.producto);
    std::optional<db::StockData> stockRow;
    if (found != stock.end()) stockRow = found->second;
    similar.push_back(fromRows(c, price->second, stockRow, getImageBlob(database, empresa, c.archivoImagen)));
  }
  return similar;
}

}  // namespace orders
