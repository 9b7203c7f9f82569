/*
 * Builds the upload bodies from row objects of any type that has the fields used here. The small
 * helpers in `payload` settle how texts, absent values and flags appear; the builders fill the
 * line arrays first and then move them into the enclosing object. Amounts inside lines stay JSON
 * numbers, while the totals of sales and orders are sent as text. Nothing here reads the database
 * or changes a row.
 */
#pragma once

// The JSON objects that the synchronisation posts, key for key and in key
// order, built from row values alone. The order payload is shared with the
// order area's manual send.
#include "backend/sync/date_text.h"
#include "backend/sync/money_text.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backend {

using PayloadJson = nlohmann::ordered_json;

namespace payload {

// These overloads let the builders treat QString, std::string and literals alike; a QString is
// converted to UTF-8.
inline PayloadJson text(const QString& value) { return value.toStdString(); }
inline PayloadJson text(const std::string& value) { return value; }
inline PayloadJson text(const char* value) { return std::string(value); }
// A nullable text: `fallback` when absent, or JSON null when there is none.
template <class T>
PayloadJson text(const std::optional<T>& value, const char* fallback) {
  // The inner call picks the overload for the held type. The fallback matters only for an absent
  // value: "" sends an empty string, nullptr sends null, and a present but empty text is sent as
  // it is.
  if (value) return text(*value);
  return fallback ? PayloadJson(std::string(fallback)) : PayloadJson(nullptr);
}
// An absent flag is sent as null, so it stays distinct from false.
inline PayloadJson flag(const std::optional<bool>& value) { return value ? PayloadJson(*value) : PayloadJson(nullptr); }

}  // namespace payload

// The customer upload payload of one `clientes` row.
template <class Customer>
PayloadJson customerPayload(const Customer& c) {
  using namespace payload;
  // nlohmann makes an object of this list only because each entry is a pair that starts with a
  // string; one entry of another shape would turn the whole into an array. The cast of `cupo`
  // makes it a floating-point number, so a limit of 500 is written as 500.0.
  return PayloadJson{
      {"txtcodigo", ""},
      {"txttipiden", text(c.tipoiden)},
      {"txtruc", text(c.idt)},
      {"txtdescripcion", text(c.nombreRazonsocial)},
      {"txtnombrecomer", text(c.nombreComercial)},
      {"txtdireccion", text(c.direccion)},
      {"tipo", text(c.tipo)},
      {"subtipo", text(c.subtipo)},
      {"txtpbx", text(c.telefono)},
      {"vendedor", text(c.vendedor)},
      {"txtprecio", text(c.tipoPrecio)},
      {"txtwebsite", ""},
      {"txtinteres", "N"},
      {"txtrelaciona", "N"},
      {"area", ""},
      {"txtemail", text(c.email)},
      {"txtemail2", ""},
      {"txtemail3", ""},
      {"txtctamayor", ""},
      {"txtctadescto", ""},
      {"txtapartado", ""},
      {"txtlimite", static_cast<double>(c.cupo)},
      {"txtpromdiaspgo", 0},
      {"txtclasifica", "A"},
      {"txtstatus", "A"},
      {"txtecomm", "C"},
  };
}

// The sale upload payload of one `ventasp` header with its `ventasp1` lines
// (in ascending `linea`) and `ventasp2` payments.
template <class Sale, class Line, class Payment>
PayloadJson salePayload(const Sale& sale, const std::vector<Line>& lines, const std::vector<Payment>& payments,
                        const QString& customerCode, const QString& warehouse) {
  using namespace payload;
  // Created as an array explicitly: a default-constructed value would be null, and a sale without
  // lines would then send null instead of []. The lines keep the order of the vector.
  PayloadJson detalle = PayloadJson::array();
  for (const Line& l : lines) {
    detalle.push_back(PayloadJson{
        {"newRecord", true},
        {"colproducto", text(l.producto)},
        {"colunidades", l.cantidad},
        {"colfraccion", text(l.fraccion)},
        {"colpreciouni", l.precio},
        {"coldescto", l.descuento},
        {"colsubtotal", l.subtotal},
        {"colimpto", flag(l.impuesto)},
        {"colimptovlr", l.imptosvlr},
        {"coltotal", l.total},
        {"colnumfra", l.numfra},
    });
  }
  // One entry per payment row, with no merging of equal payment forms; no payments give [].
  PayloadJson detalle1 = PayloadJson::array();
  for (const Payment& p : payments) {
    detalle1.push_back(PayloadJson{
        {"newRecord", true},
        {"coltipodocmto", text(p.formaspago)},
        {"coldocmto", text(p.soporte)},
        {"colimporte", p.monto},
    });
  }
  // The customer code and the warehouse come from the caller, since they are not taken from the
  // sale row. A missing `npersonas` becomes 0, a missing `vendedor2` null, and missing `atencion`,
  // `mesa` and `puntoentrega` empty strings. Of the amounts only net and change come from the row;
  // the "0" texts are constants and do not depend on the lines. Both arrays are moved in and must
  // not be used afterwards.
  return PayloadJson{
      {"lblnotrx", ""},
      {"txtdocumento", ""},
      {"txtfecha", text(localDateText(sale.fecha))},
      {"txttipotrx", text(sale.tipotrx)},
      {"txtptovta", text(sale.caja)},
      {"txtcliente", text(customerCode)},
      {"txtvendedor", text(sale.vendedor)},
      {"txtvendedor2", text(sale.vendedor2, nullptr)},
      {"txtatencion", text(sale.atencion, "")},
      {"txtmesa", text(sale.mesa, "")},
      {"txtnpersonas", static_cast<std::int64_t>(sale.npersonas.value_or(0))},
      {"txtfrmenvio", text(sale.puntoentrega, "")},
      {"lblsubtotal", "0"},
      {"lblbasecero", "0"},
      {"lbltotaldscto", "0"},
      {"lbltotaliva", "0"},
      {"txtpropina", "0"},
      {"txtflete", "0"},
      {"txtbodega", text(warehouse)},
      {"lblneto", text(fixedText(sale.neto, 2))},
      {"lblcambio", text(fixedText(sale.cambio, 2))},
      {"lblvalor", "0"},
      {"detalle", std::move(detalle)},
      {"detalle1", std::move(detalle1)},
      {"fx1", "fxValidaParamsProducto"},
      {"autorizadoc", ""},
      {"modulo", "CXC"},
      {"proforma", ""},
  };
}

// The order upload payload of one `ordenes` header with its `ordenes1` lines
// (in the order read). The discount and VAT values of each line are computed
// in double precision and summed in the same pass; the net amount comes from
// the unrounded sums.
template <class Order, class Line>
PayloadJson orderPayload(const Order& order, const std::vector<Line>& lines, const QString& customerCode) {
  using namespace payload;
  PayloadJson detalle = PayloadJson::array();
  double subtotalSum = 0;
  double discountSum = 0;
  double vatSum = 0;
  for (const Line& l : lines) {
    // `descuento` and `porcentajeIva` are percentages, and VAT is taken on the discounted amount.
    // A subtotal of 200 with 10 and 12 gives a discount of 20, VAT of 12 % of 180 = 21.6, and adds
    // 201.6 to the net. The division comes first, so the row fields must be floating-point: with
    // integers 10 / 100 would already be 0.
    const double discount = l.descuento / 100 * l.subtotal;
    const double vat = l.porcentajeIva / 100 * (l.subtotal - discount);
    subtotalSum += l.subtotal;
    discountSum += discount;
    vatSum += vat;
    // Discount and VAT go out here as the unrounded doubles that are also summed. `colimpto` only
    // tells whether the rate is above zero.
    detalle.push_back(PayloadJson{
        {"newRecord", true},
        {"colproducto", text(l.producto)},
        {"colpreciouni", l.precio},
        {"colcantidad", l.cantidad},
        {"colbonif", l.bonificacion},
        {"coldescto", l.descuento},
        {"colimpto", l.porcentajeIva > 0},
        {"colsubtotal", l.subtotal},
        {"coldsctovlr", discount},
        {"colimptovlr", vat},
        {"colnotas", text(l.notas, "")},
    });
  }
  // The three sums are turned into text only here, after the loop, so no rounding of a single line
  // enters the totals. An order without lines sends zero totals and an empty `detalle`. The fields
  // set to "" are sent empty whatever the order holds.
  return PayloadJson{
      {"tipousr", "2"},
      {"lblnotrx", ""},
      {"txtdocumento", ""},
      {"txtfecha", text(localDateText(order.fecha, false))},
      {"txttipotrx", ""},
      {"txtcliente", text(customerCode)},
      {"txtsubcliente", ""},
      {"txtprovincia", ""},
      {"txtciudad", ""},
      {"txttermino", ""},
      {"txtvendedor", text(order.vendedor)},
      {"txtprecio", ""},
      {"txtimpto", ""},
      {"txtbodega", ""},
      {"txtfrmenvio", ""},
      {"txtatencion", ""},
      {"txtentrega", ""},
      {"txtvalidez", ""},
      {"txtreferencia", ""},
      {"txtptoentrega", text(order.puntoentrega)},
      {"txtruta", text(order.ruta)},
      {"lblsubtotal", text(fixedText(subtotalSum, 4))},
      {"lbltotaldscto", text(fixedText(discountSum, 4))},
      {"lbltotaliva", text(fixedText(vatSum, 4))},
      {"txtflete", "0"},
      {"lblneto", text(fixedText(subtotalSum - discountSum + vatSum, 2))},
      {"detalle", std::move(detalle)},
      {"fx1", "fxValidaParamsProducto"},
      {"modulo", "CXC"},
      {"sessionID", ""},
  };
}

}  // namespace backend
