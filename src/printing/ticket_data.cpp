/*
 * Reads a sale or a quote of the session's company and turns its rows into the JSON maps that a
 * ticket is rendered from. Both loaders add up the lines in Totals and write the sums over entries
 * of the same name in the header map, then attach the company's parameters and a warehouse. A
 * failed read of the header, line or payment rows passes to the caller as an exception, while a
 * failed read of the parameters or the warehouse just leaves that part out.
 */
#include "printing/ticket_data.h"

#include "printing/session_values.h"

#include "db/app_database.h"
#include "db/select_statement.h"

namespace printing {
namespace {

// Sums over the lines of a ticket; gross = price x quantity.
struct Totals {
  double subtotal = 0;
  double descuento = 0;
  double impuestos = 0;
  double total = 0;
  double basecero = 0;
  double baseiva = 0;
  double cantidad = 0;

  // Serves both `ventasp1` and `carttemp` lines, which share the field names used here.
  template <class Line>
  void add(const Line& line) {
    const double gross = line.precio * line.cantidad;
    subtotal += gross;
    // The line's descuento is a percentage: price 10, quantity 3 and descuento 10 give a gross of
    // 30 and add 3.
    descuento += gross * line.descuento / 100;
    impuestos += line.imptosvlr;
    total += line.total;
    // The bases collect gross before discount. A line with a negative imptosvlr enters neither, so
    // the two need not add up to the subtotal.
    if (line.imptosvlr == 0) basecero += gross;
    else if (line.imptosvlr > 0) baseiva += gross;
    cantidad += line.cantidad;
  }
};

void addProductEntries(Json& line, const std::optional<db::Producto>& product) {
  if (!product) return;
  const Json json = product->toJson();
  // Entries of the same name in the line are overwritten. The map is const, so the lookup cannot
  // insert a missing key: toJson() must supply all five.
  for (const char* key : {"descripcion", "marca", "medida", "presentacion", "factor"}) line[key] = json[key];
}

Json textEntry(const Json& row, const char* key) {
  const auto it = row.find(key);
  // Missing and null both become "", and other values become text, so the caller gets a string
  // whatever the column's type.
  return (it == row.end() || it->is_null()) ? Json("") : Json(plainText(*it).toStdString());
}

}  // namespace

std::optional<db::Parametro> TicketData::parametros(db::AppDatabase& database, const QString& empresa) {
  try {
    auto& p = database.parametros();
    return database.select(p).where(p.empresa.eq(empresa)).getSingleOrNull();
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<db::Bodega> TicketData::warehouseForTill(db::AppDatabase& database, const QString& empresa,
                                                       const QString& caja) {
  try {
    auto& c = database.cajas();
    auto& b = database.bodegas();
    if (const auto till = database.select(c).where(c.empresaId.eq(empresa) && c.caja.eq(caja)).getSingleOrNull()) {
      const Json json = till->toJson();
      std::optional<Json> code = lookupInMap(json, "bodega");
      if (!code) code = lookupInMap(json, "bod");
      const QString warehouse = code ? plainText(*code) : QString();
      if (!warehouse.isEmpty()) {
        if (auto row = database.select(b).where(b.empresaId.eq(empresa) && b.bodega.eq(warehouse)).getSingleOrNull()) {
          return row;
        }
      }
    }
    // Reached when the till is missing, names no warehouse, or names one that the company does not
    // have.
    return database.select(b).where(b.empresaId.eq(empresa)).getFirstOrNull();
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<SaleTicketData> TicketData::loadVenta(db::AppDatabase& database, qint64 ventaId, const QString& caja) {
  const QString empresa = SessionValues::company();
  auto& v = database.ventasp();
  auto& l = database.ventasp1();
  auto& pay = database.ventasp2();
  auto& c = database.cajas();
  auto& cl = database.clientes();
  auto& prod = database.productos();
  auto& forms = database.formasPago();

  Totals totals;
  // A ticket is a document: a line that cannot be read fails it rather than
  // leaving the line out.
  for (const db::Ventasp1Data& line :
       database.select(l).where(l.empresaId.eq(empresa) && l.id.eq(ventaId)).getAllOrFail()) {
    totals.add(line);
  }

  // The inner join makes the till row a condition: a sale without one has no header and loads as
  // none. The customer is optional, so a sale without a customer row still prints.
  const auto header = database.select(v)
                          .join({db::innerJoin(c, c.caja.eq(v.caja) && c.empresaId.eq(v.empresaId)),
                                 db::leftOuterJoin(cl, cl.idt.eq(v.cliente) && cl.empresaId.eq(v.empresaId))})
                          .where(v.empresaId.eq(empresa) && v.id.eq(ventaId))
                          .getSingleOrNull();
  if (!header) return std::nullopt;

  SaleTicketData data;
  data.venta = header->readTable(v).toJson();
  const Json till = header->readTable(c).toJson();
  data.venta["serie"] = textEntry(till, "serie");
  data.venta["mensaje"] = textEntry(till, "mensaje");
  data.venta["secuencial"] = textEntry(till, "secuencial");
  // Renamed on the way: the renderer reads "tipotrx" for "#tipotrx" and "#tipo".
  data.venta["tipotrx"] = textEntry(till, "trxdescrip");
  if (const auto customer = header->readTableOrNull(cl)) {
    data.venta["nombre_razonsocial"] = customer->nombreRazonsocial.toStdString();
    data.venta["nombre_comercial"] = customer->nombreComercial.toStdString();
    data.venta["direccion"] = customer->direccion.toStdString();
    data.venta["telefono"] = customer->telefono.toStdString();
    data.venta["email"] = customer->email.toStdString();
    data.venta["cupo"] = customer->cupo;
  }
  // These replace same-named columns of the sale row, so they have to come after toJson() has
  // filled the map.
  data.venta["subtotal"] = totals.subtotal;
  data.venta["descuento"] = totals.descuento;
  data.venta["impuestos"] = totals.impuestos;
  data.venta["basecero"] = totals.basecero;
  data.venta["baseiva"] = totals.baseiva;
  data.venta["cantidad"] = totals.cantidad;
  data.venta["total"] = totals.total;

  // The lines are read a second time, now with their products; the left join keeps a line whose
  // product row is gone.
  for (const db::JoinedRow& row :
       database.select(l)
           .join({db::leftOuterJoin(prod, prod.producto.eq(l.producto) && prod.empresaId.eq(l.empresaId))})
           .where(l.empresaId.eq(empresa) && l.id.eq(ventaId))
           .orderBy({l.linea.asc()})
           .getAllOrFail()) {
    Json line = row.readTable(l).toJson();
    addProductEntries(line, row.readTableOrNull(prod));
    data.detalles.push_back(std::move(line));
  }

  for (const db::JoinedRow& row :
       database.select(pay)
           .join({db::leftOuterJoin(forms, forms.codigo.eq(pay.formaspago) && forms.empresaId.eq(pay.empresaId))})
           .where(pay.empresaId.eq(empresa) && pay.id.eq(ventaId))
           .orderBy({pay.linea.asc()})
           .getAllOrFail()) {
    Json payment = row.readTable(pay).toJson();
    if (const auto form = row.readTableOrNull(forms)) payment["descripcion"] = form->descripcion.toStdString();
    data.pagos.push_back(std::move(payment));
  }

  data.parametros = parametros(database, empresa);
  data.bodega = warehouseForTill(database, empresa, caja);
  return data;
}

std::optional<QuoteTicketData> TicketData::loadProforma(db::AppDatabase& database, qint64 proformaId) {
  const QString empresa = SessionValues::company();
  auto& t = database.carttemp();
  auto& prod = database.productos();

  // Quote numbers are counted per company: the company keeps two companies'
  // quotes of the same number apart.
  const std::vector<db::JoinedRow> rows =
      database.select(t)
          .join({db::leftOuterJoin(prod, prod.producto.eq(t.producto) && prod.empresaId.eq(t.empresaId))})
          .where(t.id.eq(proformaId) && t.empresaId.eq(empresa))
          .orderBy({t.linea.asc()})
          .getAllOrFail();
  // No separate header row is read for a quote, so an empty result is the sign that it does not
  // exist. It also guards rows.front() below.
  if (rows.empty()) return std::nullopt;

  QuoteTicketData data;
  Totals totals;
  for (const db::JoinedRow& row : rows) {
    const db::CarttempData line = row.readTable(t);
    totals.add(line);
    Json json = line.toJson();
    addProductEntries(json, row.readTableOrNull(prod));
    data.detalles.push_back(std::move(json));
  }
  data.proforma = rows.front().readTable(t).toJson();
  data.proforma["subtotal"] = totals.subtotal;
  data.proforma["descuento"] = totals.descuento;
  data.proforma["impuestos"] = totals.impuestos;
  data.proforma["total"] = totals.total;

  data.parametros = parametros(database, empresa);
  auto& u = database.usuarios();
  // No till is passed in for a quote, so the logged-in user's till is taken; without a user row
  // the ticket has no warehouse. This query stands outside a try, so its failure fails the quote.
  if (const auto user = database.select(u).where(u.login.eq(SessionValues::login())).getSingleOrNull()) data.bodega = warehouseForTill(database, empresa, user->caja);
  return data;
}

}  // namespace printing
