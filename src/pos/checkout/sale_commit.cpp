#include "pos/checkout/sale_commit.h"

#include "db/app_database.h"
#include "db/payment_forms.h"
#include "db/session_till.h"
#include "platform/log.h"
#include "pos/cart_controller.h"
#include "pos/checkout/shipping_address.h"
#include "pos/money.h"
#include "pos/open_sale.h"
#include "pos/sale_session.h"
#include "pos/typed_amount.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace pos {

namespace {

using Outcome = SaleCommit::Outcome;

Outcome refuse(const QString& message) {
  Outcome o;
  o.result = SaleCommit::Result::refused;
  o.message = message;
  return o;
}

QString money2(double value) { return Money::toStringAsFixed(value, 2); }

QString idtOf(const std::optional<QVariantMap>& cliente) {
  return cliente ? ShippingAddress::text(*cliente, "idt") : QString();
}

Outcome commitIn(CartController& cart, const SaleCommit::Request& r) {
  // Amounts beyond the typed-amount bound are not counted exactly in cents:
  // such a sale would be stored out of balance.
  const bool typedFit = TypedAmount::fits(r.cash) &&
                        std::all_of(r.pagos.begin(), r.pagos.end(), [](const PaymentEntry& p) { return TypedAmount::fits(p.valor); });
  if (!typedFit) return refuse(TypedAmount::refusal());

  db::AppDatabase& database = cart.db();
  const QString empresa = SaleSession::empresa();
  const QString login = SaleSession::login();
  const QString caja = db::SessionTill::tillCode(database, login);
  const auto till = db::SessionTill::find(database, empresa, login);
  const QString bodega = db::SessionTill::warehouseOf(till);

  const auto& fp = database.formasPago();
  std::map<QString, db::FormasPagoData> activas;
  for (db::FormasPagoData& f : database.select(fp).where(fp.empresaId.eq(empresa) && fp.estado.eq(QStringLiteral("A"))).get()) {
    activas.emplace(f.codigo, std::move(f));
  }
  auto creditForm = [&](const PaymentEntry& p) -> const db::FormasPagoData* {
    auto it = activas.find(p.codigo);
    return it != activas.end() && db::PaymentForms::needsNamedCustomer(it->second.indicador) ? &it->second : nullptr;
  };

  const auto& cl = database.clientes();
  auto customerRow = [&] {
    return database.select(cl).where(cl.empresaId.eq(empresa) && cl.idt.eq(idtOf(r.cliente))).getSingleOrNull();
  };

  // Credit payments need a customer and fit in the customer's credit. The
  // payments charged to the customer's own account are tested together, so
  // that two of them cannot each pass on the same available credit.
  bool anyCredit = false;
  for (const PaymentEntry& p : r.pagos) anyCredit = anyCredit || creditForm(p);
  if (anyCredit) {
    if (!r.cliente) {
      return refuse(QStringLiteral("Esta forma de pago requiere seleccionar un cliente. Por favor seleccione un "
                                   "cliente antes de continuar."));
    }
    const auto row = customerRow();
    const double cupo = row ? row->cupo : 0.0;
    const double disponible = cupo - (row ? row->consumo : 0.0);
    double charged = 0.0;  // in cents
    for (const PaymentEntry& p : r.pagos) {
      const db::FormasPagoData* form = creditForm(p);
      if (!form) continue;
      platform::logLine(QStringLiteral("Forma de Pago: ") + form->toString());
      platform::logLine(QStringLiteral("ctaMayorPago: ") + form->ctamayor);
      platform::logLine(QStringLiteral("ctaMayorCliente: ") + (row ? row->ctamayorcliente : QStringLiteral("null")));
      platform::logLine(QStringLiteral("cupoCliente: ") + QString::number(disponible));
      platform::logLine(QStringLiteral("valorPago: ") + QString::number(p.valor));
      if (!row || form->ctamayor != row->ctamayorcliente) continue;
      charged += Money::cents(p.valor);
      if (charged > Money::cents(disponible)) {
        return refuse(QStringLiteral("El valor de la forma de pago \"") + p.descripcion + QStringLiteral("\" ($") +
                      money2(p.valor) + QStringLiteral(") supera el cupo del cliente ($") + money2(cupo) +
                      QStringLiteral(") y la cuenta mayor del cliente coincide con la del pago. No es posible continuar."));
      }
    }
  }

  const QString cashCode = db::PaymentForms::cashFormCode(database, empresa);

  const double limite = till ? till->valormaxcf : 0.0;
  if (!r.cliente && db::SessionTill::needsNamedCustomer(till, r.total)) {
    return refuse(QStringLiteral("El total de la venta $") + money2(r.total) +
                  QStringLiteral(" excede el valor máximo permitido para facturación al consumidor final ($") +
                  money2(limite) + QStringLiteral("). Seleccione un cliente!."));
  }

  const auto venta = OpenSale::find(database, empresa, caja, login);
  if (!venta) {
    Outcome o;
    o.result = SaleCommit::Result::noOpenSale;
    o.message = QStringLiteral("No se encontró la venta activa para finalizar");
    return o;
  }
  const qint64 id = venta->id;

  const auto& l = database.ventasp1();
  // A line that cannot be read refuses the commit: its stock would not move.
  const auto lineas =
      database.select(l).where(l.empresaId.eq(empresa) && l.id.eq(id)).orderBy({l.linea.asc()}).getAllOrFail();
  QStringList sinPrecio;
  for (const db::Ventasp1Data& line : lineas) {
    if (line.precio <= 0) sinPrecio << line.producto;
  }
  if (!sinPrecio.isEmpty()) {
    return refuse(QStringLiteral("No se puede facturar: los productos ") + sinPrecio.join(QStringLiteral(", ")) +
                  QStringLiteral(" no tienen precio configurado."));
  }

  // In whole cents, each entry as its payment row stores it.
  const double w = Money::cents(r.total);
  const double s = PaymentCheck::sumCentsOf(r.pagos);
  const double c = Money::cents(r.cash);
  const double d = s + c;
  if (PaymentCheck::shortOf(d, w)) {
    return refuse(QStringLiteral("Los pagos registrados ($") + money2(d / 100.0) +
                  QStringLiteral(") no cubren el total de la venta ($") + money2(w / 100.0) + QStringLiteral(")."));
  }
  // Entries above the total would be stored as paid by card or credit and
  // handed back as cash change.
  if (PaymentCheck::beyond(s, w)) {
    return refuse(QStringLiteral("La suma de las formas de pago no puede superar el total del carrito."));
  }
  const double change = d > w ? (d - w) / 100.0 : 0.0;

  // Header.
  const auto& v = database.ventasp();
  db::VentaspCompanion header;
  header.cliente = idtOf(r.cliente);
  header.neto = w / 100.0;
  header.cambio = change;
  header.status = QStringLiteral("C");
  header.updatedAt = r.now;
  database.update(v, v.empresaId.eq(empresa) && v.id.eq(id), header);

  // Payment rows.
  const auto& p2 = database.ventasp2();
  database.deleteWhere(p2, p2.empresaId.eq(empresa) && p2.id.eq(id));
  qint64 linea = 1;
  auto insertPayment = [&](const QString& codigo, double monto) {
    database.insert(p2, db::Ventasp2Companion::insert({.empresaId = empresa, .id = id, .linea = linea++,
                                                       .formaspago = codigo, .monto = monto, .updatedAt = r.now}));
  };
  for (const PaymentEntry& p : r.pagos) {
    const double monto = Money::roundCents(p.valor);
    if (monto > 0) insertPayment(p.codigo, monto);
  }
  if (c > 0) insertPayment(cashCode, c / 100.0);

  Outcome o;
  o.result = SaleCommit::Result::committed;
  o.ventaId = id;
  o.caja = caja;
  o.change = change;
  o.imbalance = cart.repararFormasPagoVenta(id);

  // Stock of the till's warehouse, counted in fractions. A line the stock
  // cannot cover takes what is left, down to 0; stock is never raised.
  const auto& st = database.stock();
  for (const db::Ventasp1Data& line : lineas) {
    const double q = SaleCommit::stockQuantity(database, empresa, line);
    const auto where = st.empresaId.eq(empresa) && st.bodega.eq(bodega) && st.producto.eq(line.producto);
    const auto row = database.select(st).where(where).getSingleOrNull();
    if (!row) continue;
    const double left = std::min(row->existencia, std::max(row->existencia - q, 0.0));
    if (left == row->existencia) continue;
    db::StockCompanion update;
    update.existencia = left;
    update.updatedAt = r.now;
    database.update(st, where, update);
  }

  // Credit payments on the customer's own account add to its consumption.
  if (r.cliente) {
    if (const auto row = customerRow()) {
      double credit = 0.0;
      for (const PaymentEntry& p : r.pagos) {
        const db::FormasPagoData* form = creditForm(p);
        if (form && db::PaymentForms::countsAgainstCredit(*form, row->ctamayorcliente)) {
          credit += Money::roundCents(p.valor);  // as its payment row stores it
        }
      }
      if (credit > 0) {
        db::ClientesCompanion update;
        update.consumo = row->consumo + credit;
        update.updatedAt = r.now;
        database.update(cl, cl.empresaId.eq(empresa) && cl.idt.eq(row->idt), update);
      }
    }
  }
  return o;
}

}  // namespace

// A fraction line ("F") counts fractions already; a box line counts boxes of
// the product's factor. The line's `numfra` (the factor on a fraction line, 1
// on a box line, as the back end reads it) is not that multiplier.
double SaleCommit::stockQuantity(db::AppDatabase& database, const QString& empresa, const db::Ventasp1Data& line) {
  if (Cart::sizeOfLetter(line.fraccion) == Cart::fraccion()) return line.cantidad;
  const auto& p = database.productos();
  const auto product = database.select(p).where(p.empresaId.eq(empresa) && p.producto.eq(line.producto)).getFirstOrNull();
  return line.cantidad * std::max(product ? product->factor : 1.0, 1.0);
}

SaleCommit::Outcome SaleCommit::commit(CartController& cart, const Request& request) {
  return cart.db().transaction([&] { return commitIn(cart, request); });
}

}  // namespace pos
