/*
 * Turns a code typed or scanned at the till into one more unit in the cart and a text for the
 * cashier. handleBarcode trims the code, lookup finds the product row, and TillProducts builds it
 * with the till's price list and warehouse. A product already in the cart goes through the
 * controller's increment, a new one through agregarProductoAlCarrito. Nothing is kept between
 * calls: the cart and the open sale belong to the controller.
 */
#include "pos/barcode_entry.h"

#include "db/app_database.h"
#include "db/session_till.h"
#include "pos/cart_controller.h"
#include "pos/money.h"
#include "pos/sale_session.h"
#include "pos/till_products.h"

namespace pos {

std::optional<db::Producto> BarcodeEntry::lookup(db::AppDatabase& database, const QString& empresa,
                                                 const QString& code) {
  const db::ProductosTable& p = database.productos();
  // One query per column keeps the precedence: a product whose own code matches wins over another
  // whose barcode is the same text, which a single OR could not promise.
  for (const db::Expression<QString>* column : {&p.producto, &p.codbarra, &p.conteo}) {
    if (auto found = database.select(p).where(p.empresaId.eq(empresa) && column->eq(code)).getFirstOrNull()) {
      return found;
    }
  }
  // Extra barcodes live in a table of their own. The join also compares the company, since the
  // same product code may exist in several.
  const auto rows = database.rawSelect(
      QStringLiteral("SELECT productos.* FROM productos INNER JOIN productos2 ON productos.empresa_id = "
                     "productos2.empresa_id AND productos.producto = productos2.producto WHERE productos.empresa_id = ? "
                     "AND productos2.codbarras = ? LIMIT 1"),
      {empresa, code}, {&p, &database.productos2()});
  if (rows.empty()) return std::nullopt;
  return p.map(rows.front());
}

namespace {

const Cart* lineOf(const CartController& controller, const QString& producto) {
  if (!controller.carts()) return nullptr;
  for (const Cart& line : *controller.carts()) {
    if (line.product.producto() == producto) return &line;
  }
  return nullptr;
}

}  // namespace

std::optional<QString> BarcodeEntry::handleBarcode(CartController& controller, const QString& code) {
  const QString trimmed = code.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  db::AppDatabase& database = controller.db();
  const QString empresa = SaleSession::empresa();
  const auto found = lookup(database, empresa, trimmed);
  if (!found) return QStringLiteral("Producto no encontrado: ") + trimmed;

  // Priced and stocked like every line of the open sale: the user's till.
  const auto till = db::SessionTill::find(database, empresa, SaleSession::login());
  const Product product = TillProducts::build(database, found->empresaId, *found, db::SessionTill::priceListOf(till),
                                              db::SessionTill::warehouseOf(till));
  // "Agregado" only when the cart really changed.
  if (const Cart* line = lineOf(controller, product.producto())) {
    // A copy, because increment changes the very line this pointer reaches; compared through the
    // pointer, the old and new quantities would be equal.
    const Cart before = *line;
    controller.increment(before);
    const Cart* after = lineOf(controller, product.producto());
    // increment reports nothing, so the quantity tells: a line of 3 with a stock of 3 is still 3
    // afterwards.
    if (!after || after->quantity == before.quantity) {
      return QStringLiteral("Stock insuficiente: el carrito ya tiene todo el stock de ") + product.producto() +
             QStringLiteral(".");
    }
  } else if (!controller.agregarProductoAlCarrito(product, Cart::fraccion(), 1)) {
    return QString();  // refused with its own notice
  }

  const PrecioDescuento pd =
      controller.precioYDescuentoEfectivo(Cart{product, 1, Cart::fraccion()}, empresa, product.descto(), product.precio());
  QString notice = QStringLiteral("Producto agregado al carrito");
  if (pd.desctoEfec > 0) {
    notice += QStringLiteral(" | Descuento aplicado: ") + Money::toStringAsFixed(pd.desctoEfec, 2) + QStringLiteral("%");
  }
  return notice;
}

}  // namespace pos
