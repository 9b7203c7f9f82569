/*
 * Rebuilds the cart from the stored open sale and translates between the stored size letter and
 * the size shown. getFromDatabase finds the user's open sale, takes price list and warehouse from
 * the till written on it, then turns its lines into Cart values. It only reads, so merging
 * repeated products is left to the caller.
 */
#include "pos/cart.h"

#include "db/app_database.h"
#include "db/session_till.h"
#include "pos/open_sale.h"
#include "pos/sale_session.h"
#include "pos/till_products.h"

namespace pos {

QString Cart::sizeOfLetter(const QString& fraccionLetter) {
  return fraccionLetter == QLatin1String("F") ? fraccion() : caja();
}

// An unknown or empty size becomes "Caja", so a line never holds a third value that isFraccion and
// fraccionLetter would not expect.
QString Cart::normalisedSize(const QString& size) { return size == fraccion() ? fraccion() : caja(); }

std::vector<Cart> Cart::getFromDatabase(db::AppDatabase& database) {
  const QString empresa = SaleSession::empresa();
  const QString login = SaleSession::login();
  // The till on which the open sale is written: the user's till, as for
  // every other step of the cart.
  const QString caja = db::SessionTill::tillCode(database, login);

  const auto venta = OpenSale::find(database, empresa, caja, login);
  if (!venta) return {};

  const db::CajasTable& cajas = database.cajas();
  const auto till =
      database.select(cajas).where(cajas.empresaId.eq(venta->empresaId) && cajas.caja.eq(venta->caja)).getFirstOrNull();
  const QString warehouse = db::SessionTill::warehouseOf(till);
  const QString priceList = db::SessionTill::priceListOf(till);

  const db::Ventasp1Table& lines = database.ventasp1();
  // Ordering by linea fixes the order of the cart; when the controller merges repeated products,
  // the line with the lowest number is the one kept.
  const auto stored = database.select(lines)
                          .where(lines.empresaId.eq(venta->empresaId) && lines.id.eq(venta->id))
                          .orderBy({lines.linea.asc()})
                          .get();
  const db::ProductosTable& productos = database.productos();
  std::vector<Cart> carts;
  for (const db::Ventasp1Data& line : stored) {
    const auto producto = database.select(productos)
                              .where(productos.empresaId.eq(venta->empresaId) && productos.producto.eq(line.producto))
                              .getFirstOrNull();
    if (!producto) continue;
    carts.push_back(Cart{TillProducts::build(database, venta->empresaId, *producto, priceList, warehouse),
                         line.cantidad, sizeOfLetter(line.fraccion)});
  }
  return carts;
}

}  // namespace pos
