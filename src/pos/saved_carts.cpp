/*
 * Copies the cart into carttemp rows as a parked cart or a quote, lists those copies, and puts one
 * back into the open sale. Saving writes the lines and removes the open sale in one transaction,
 * and empties the cart in memory afterwards. Taking back goes through the controller's own step,
 * adds each line as a newly built product and changes the status of the saved rows, which are
 * kept. The status letter decides what is still on offer.
 */
#include "pos/saved_carts.h"

#include "db/app_database.h"
#include "db/document_numbers.h"
#include "db/session_till.h"
#include "pos/cart_controller.h"
#include "pos/open_sale.h"
#include "pos/sale_session.h"
#include "pos/till_products.h"

#include <QDateTime>

namespace pos {
namespace {

// The list and the taking back share this filter, so a cart marked "X" is neither offered nor
// accepted a second time.
db::Condition savedStatus(const db::CarttempTable& t) {
  return t.status.eq(QString::fromLatin1(SavedCarts::kParked)) || t.status.eq(QString::fromLatin1(SavedCarts::kQuote));
}

}  // namespace

QString SavedCartOption::text() const {
  const QString label = status == QLatin1String(SavedCarts::kParked) ? QStringLiteral("Activo") : QStringLiteral("Proforma");
  return QStringLiteral("ID: %1   (%2)").arg(id).arg(label);
}

qint64 SavedCarts::guardar(CartController& controller, bool proforma, const QString& notas) {
  db::AppDatabase& database = controller.db();
  const QString empresa = SaleSession::empresa();
  const QString login = SaleSession::login();
  // The till on which the open sale lives, whether or not the controller has
  // resolved it yet.
  const QString caja = db::SessionTill::tillCode(database, login);
  // A cart never loaded is parked with the lines of its open sale, which is removed.
  controller.loadIfAbsent();

  const qint64 id = database.transaction([&] {
    // Taken inside the transaction, so the number and the rows that use it belong to the same unit
    // of work.
    const qint64 number = db::nextCarttempId(database, empresa);
    const QDateTime now = QDateTime::currentDateTime();
    const db::CajasTable& cajas = database.cajas();
    const double taxRate = db::SessionTill::vatPercentOf(
        database.select(cajas).where(cajas.empresaId.eq(empresa) && cajas.caja.eq(caja)).getSingleOrNull());

    qint64 linea = 0;
    if (controller.carts()) {
      for (const Cart& line : *controller.carts()) {
        const Product& p = line.product;
        // Fractions are priced at the product's price over its factor, and a zero factor falls
        // back to 1 to avoid dividing by zero. For price 24, factor 12, discount 10 and 6
        // fractions: precio is 2, subtotal 2 * 0.9 * 6 = 10.8, and at a 15 % rate the tax is 1.62
        // and the total 12.42.
        const double divisor = line.isFraccion() && p.factor() != 0.0 ? p.factor() : 1.0;
        const double precio = p.precio() / divisor;
        const double subtotal = precio * (1.0 - p.descto() / 100.0) * line.quantity;
        const double tax = p.isTaxed() ? taxRate / 100.0 * subtotal : 0.0;
        db::CarttempCompanion c;
        c.empresaId = empresa;
        c.id = number;
        c.linea = ++linea;
        c.cliente = QString();
        c.idLogin = login;
        c.caja = caja;
        c.producto = p.producto();
        c.cantidad = line.quantity;
        c.fraccion = line.fraccionLetter();
        c.precio = precio;
        c.descuento = p.descto();
        c.subtotal = subtotal;
        c.impuesto = std::optional<bool>(p.isTaxed());
        c.imptosvlr = tax;
        c.total = subtotal + tax;
        c.numfra = p.factor();
        c.notas = std::optional<QString>(notas);
        c.status = std::optional<QString>(QString::fromLatin1(proforma ? kQuote : kParked));
        c.updatedAt = now;
        database.insert(database.carttemp(), c);
      }
    }

    const db::VentaspTable& ventasp = database.ventasp();
    const auto open = OpenSale::find(database, empresa, caja, login);
    if (open) {
      // The sale's lines and then its header are deleted in the transaction that stores the copy,
      // so the same goods are not left both saved and on open sale.
      const db::Ventasp1Table& lines = database.ventasp1();
      database.deleteWhere(lines, lines.empresaId.eq(empresa) && lines.id.eq(open->id));
      database.deleteWhere(ventasp, ventasp.empresaId.eq(empresa) && ventasp.id.eq(open->id));
    }
    return number;
  });
  // Done after the transaction, so an exception thrown from it leaves the cart in memory as it
  // was.
  controller.clearCart();
  return id;
}

std::vector<SavedCartOption> SavedCarts::opciones(db::AppDatabase& database, const QString& empresa) {
  const db::CarttempTable& t = database.carttemp();
  const auto rows = database.select(t)
                        .where(t.empresaId.eq(empresa) && savedStatus(t))
                        .orderBy({t.id.asc(), t.linea.asc()})
                        .get();
  std::vector<SavedCartOption> options;
  for (const db::CarttempData& row : rows) {
    // The rows are sorted by id, so those of one cart are adjacent and comparing with the last
    // option is enough: ids 3, 3, 5 give two options. The order by linea makes the first line
    // supply the status and note.
    if (!options.empty() && options.back().id == row.id) continue;
    options.push_back({row.id, row.status.value_or(QString()), row.notas.value_or(QString())});
  }
  return options;
}

bool SavedCarts::recuperar(CartController& controller, qint64 id) {
  db::AppDatabase& database = controller.db();
  const QString empresa = SaleSession::empresa();
  const db::CarttempTable& t = database.carttemp();
  const auto rows = database.select(t)
                        .where(t.empresaId.eq(empresa) && t.id.eq(id) && savedStatus(t))
                        .orderBy({t.linea.asc()})
                        .get();
  if (rows.empty()) return false;

  // One step: a failure puts the open sale back as it was, in memory (its
  // surcharge included) as in the database.
  controller.asOneStep([&] {
    controller.clearCart();
    const auto till = db::SessionTill::find(database, empresa, SaleSession::login());
    const db::ProductosTable& productos = database.productos();
    for (const db::CarttempData& row : rows) {
      const auto producto = database.select(productos)
                                .where(productos.empresaId.eq(row.empresaId) && productos.producto.eq(row.producto))
                                .getSingleOrNull();
      if (!producto) continue;
      // Only the code, size letter and quantity of the saved row are used; price and stock come
      // from the session till's price list and warehouse, so the total may differ from the saved
      // one.
      const Product product = TillProducts::build(database, row.empresaId, *producto,
                                                  db::SessionTill::priceListOf(till), db::SessionTill::warehouseOf(till));
      controller.agregarProductoAlCarrito(product, Cart::sizeOfLetter(row.fraccion), row.cantidad);
    }
    db::CarttempCompanion taken;
    taken.status = std::optional<QString>(QString::fromLatin1(kTakenBack));
    // Covers every row of the number, including lines skipped above. It belongs to the same step
    // as the additions, so a failure there leaves the cart available.
    database.update(t, t.empresaId.eq(empresa) && t.id.eq(id), taken);
  });
  // The step began by emptying the cart in memory, so this reload also brings back lines the open
  // sale already had.
  controller.fetchData();
  return true;
}

}  // namespace pos
