#include "pos/checkout/customer_book.h"

#include "db/app_database.h"
#include "pos/checkout/shipping_address.h"

namespace pos {

std::vector<QVariantMap> CustomerBook::buscar(db::AppDatabase& database, const QString& empresa, const QString& text) {
  const auto& t = database.clientes();
  const QString pattern = QStringLiteral("%") + text + QStringLiteral("%");
  const auto rows = database.select(t)
                        .where(t.empresaId.eq(empresa) &&
                               (t.idt.like(pattern) || t.nombreRazonsocial.like(pattern) ||
                                t.nombreComercial.like(pattern)))
                        .limit(kSearchLimit)
                        .get();
  std::vector<QVariantMap> found;
  found.reserve(rows.size());
  for (const db::Cliente& c : rows) {
    found.push_back({{QStringLiteral("empresaId"), c.empresaId},
                     {QStringLiteral("idt"), c.idt},
                     {QStringLiteral("cliente"), c.cliente},
                     {QStringLiteral("nombreRazonsocial"), c.nombreRazonsocial},
                     {QStringLiteral("nombreComercial"), c.nombreComercial},
                     {QStringLiteral("direccion"), c.direccion},
                     {QStringLiteral("email"), c.email},
                     {QStringLiteral("cupo"), c.cupo},
                     {QStringLiteral("consumo"), c.consumo},
                     {QStringLiteral("telefono"), c.telefono}});
  }
  return found;
}

void CustomerBook::guardarNuevo(db::AppDatabase& database, const QVariantMap& customer, const QDateTime& now) {
  auto text = [&](const char* key) { return ShippingAddress::text(customer, key); };
  db::ClientesCompanion c;
  c.empresaId = text("empresaId");
  c.idt = text("idt");
  c.tipoiden = text("tipoiden");
  c.cliente = text("cliente");
  c.nombreRazonsocial = text("nombreRazonsocial");
  c.nombreComercial = text("nombreComercial");
  c.direccion = text("direccion");
  c.direccion2 = text("direccion2");
  c.telefono = text("telefono");
  c.email = text("email");
  c.tipo = text("tipo");
  c.subtipo = text("subtipo");
  c.vendedor = text("vendedor");
  c.tipoPrecio = text("tipoPrecio");
  c.impuesto = text("impuesto");
  c.termino = text("termino");
  c.consumo = ShippingAddress::number(customer, QStringLiteral("consumo"));
  c.cupo = ShippingAddress::number(customer, QStringLiteral("cupo"));
  c.ctamayorcliente = QString();
  c.estado = text("estado");
  c.updatedAt = now;
  database.upsert(database.clientes(), c);
}

}  // namespace pos
