// Golden payloads of the three uploads, byte for byte.
#include "backend/sync/sync_payloads.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Rows shaped like the table rows, as the builders read them.
struct Sale {
  // Neither this company nor the id below shows up in the golden sale; caja does, as txtptovta,
  // and tipotrx as txttipotrx.
  QString empresaId = "001";
  qint64 id = 7;
  QDateTime fecha;
  QString caja = "002";
  QString tipotrx = "01";
  QString cliente = "0912345678";
  QString vendedor = "";
  // Unset optionals do not all go out alike: this one becomes null, mesa, atencion and
  // puntoentrega become "", and npersonas becomes the number 0.
  std::optional<QString> vendedor2;
  std::optional<QString> mesa;
  std::optional<qint64> npersonas;
  std::optional<QString> atencion;
  std::optional<QString> puntoentrega;
  double cambio = 0;
  double neto = 0;
};
// The tests fill this by position, so moving a field silently shifts values between the doubles.
struct SaleLine {
  QString producto;
  double cantidad;
  QString fraccion;
  double precio, descuento, subtotal;
  // Unset goes out as null, not false; P2 in the golden sale shows it.
  std::optional<bool> impuesto;
  double imptosvlr, total, numfra;
};
struct Payment {
  QString formaspago, soporte;
  double monto;
};
struct Order {
  QDateTime fecha;
  QString vendedor, puntoentrega, ruta;
};
struct OrderLine {
  QString producto;
  // The tax is taken after the discount: for P1, 100 less 10 leaves 90, and 12% of that is 10.8. A
  // porcentajeIva of 0 gives colimpto false.
  double cantidad, bonificacion, precio, descuento, subtotal, porcentajeIva;
  std::optional<QString> notas;
};
struct Customer {
  QString tipoiden = "C", idt = "0912345678", nombreRazonsocial = "Ana Pérez", nombreComercial = "Tienda Ana",
          direccion = "Av. 1", tipo = "01", subtipo = "02", telefono = "042000000", vendedor = "V01",
          tipoPrecio = "PVP", email = "ana@example.invalid";
  // A double, so the payload holds 1500.0, while the fixed txtpromdiaspgo stays the integer 0.
  double cupo = 1500;
};

TEST(SyncPayloads, SaleGolden) {
  Sale sale;
  // Half an hour before midnight, so a conversion to UTC in a zone behind it would show: at UTC-5
  // the date would become 2025-03-08.
  sale.fecha = QDateTime(QDate(2025, 3, 7), QTime(23, 30));
  // The amounts agree with the rows below: the lines total 11.2 + 1.3 = 12.5, and a payment of 20
  // leaves 7.5 in change. Both go out as text with two decimals.
  sale.neto = 12.5;
  sale.cambio = 7.5;
  const std::vector<SaleLine> lines{{"P1", 2, "F", 5, 0, 10, true, 1.2, 11.2, 0},
                                    {"P2", 1, "C", 1.3, 0, 1.3, std::nullopt, 0, 1.3, 0}};
  const std::vector<Payment> payments{{"EF", "", 20}};
  // The customer code and the warehouse come from these last two arguments; sale.cliente is not
  // what lands in txtcliente.
  const std::string dumped = backend::salePayload(sale, lines, payments, "C0042", "01").dump();
  // Comparing text also pins the key order and the number forms, such as 2.0 for a double against
  // 0 for an integer, which comparing parsed JSON would let pass.
  EXPECT_EQ(dumped,
            R"({"lblnotrx":"","txtdocumento":"","txtfecha":"2025-03-07","txttipotrx":"01","txtptovta":"002",)"
            R"("txtcliente":"C0042","txtvendedor":"","txtvendedor2":null,"txtatencion":"","txtmesa":"",)"
            R"("txtnpersonas":0,"txtfrmenvio":"","lblsubtotal":"0","lblbasecero":"0","lbltotaldscto":"0",)"
            R"("lbltotaliva":"0","txtpropina":"0","txtflete":"0","txtbodega":"01","lblneto":"12.50",)"
            R"("lblcambio":"7.50","lblvalor":"0","detalle":[)"
            R"({"newRecord":true,"colproducto":"P1","colunidades":2.0,"colfraccion":"F","colpreciouni":5.0,)"
            R"("coldescto":0.0,"colsubtotal":10.0,"colimpto":true,"colimptovlr":1.2,"coltotal":11.2,"colnumfra":0.0},)"
            R"({"newRecord":true,"colproducto":"P2","colunidades":1.0,"colfraccion":"C","colpreciouni":1.3,)"
            R"("coldescto":0.0,"colsubtotal":1.3,"colimpto":null,"colimptovlr":0.0,"coltotal":1.3,"colnumfra":0.0}],)"
            R"("detalle1":[{"newRecord":true,"coltipodocmto":"EF","coldocmto":"","colimporte":20.0}],)"
            R"("fx1":"fxValidaParamsProducto","autorizadoc":"","modulo":"CXC","proforma":""})");
}

TEST(SyncPayloads, SaleOptionalFieldsWhenSet) {
  Sale sale;
  sale.fecha = QDateTime(QDate(2025, 1, 2), QTime(8, 0));
  sale.vendedor2 = "V2";
  sale.mesa = "M4";
  sale.npersonas = 3;
  sale.atencion = "Sr. Ruiz";
  sale.puntoentrega = "Bodega norte";
  // The empty vectors are spelled out because a bare {} gives a template no row type to deduce.
  const auto json = backend::salePayload(sale, std::vector<SaleLine>{}, std::vector<Payment>{}, "", "01");
  EXPECT_EQ(json["txtvendedor2"], "V2");
  EXPECT_EQ(json["txtmesa"], "M4");
  // Compared as text, so neither "3" nor 3.0 would pass.
  EXPECT_EQ(json["txtnpersonas"].dump(), "3");
  EXPECT_EQ(json["txtatencion"], "Sr. Ruiz");
  EXPECT_EQ(json["txtfrmenvio"], "Bodega norte");
  // A sale without rows must still send an empty array, not null.
  EXPECT_EQ(json["detalle"].dump(), "[]");
  EXPECT_EQ(json["detalle1"].dump(), "[]");
}

TEST(SyncPayloads, OrderGolden) {
  const Order order{QDateTime(QDate(2025, 3, 7), QTime(10, 0)), "V01", "Av. 1", "RUTA01"};
  // P1 has a discount, tax and no notes; P2 has a bonus, notes and neither of the others. An unset
  // notas goes out as "".
  const std::vector<OrderLine> lines{{"P1", 10, 0, 10, 10, 100, 12, std::nullopt},
                                     {"P2", 5, 1, 10, 0, 50, 0, QString("sin hielo")}};
  const std::string dumped = backend::orderPayload(order, lines, "C0042").dump();
  // The net is 150 - 10 + 10.8 = 150.80, with two decimals where the other totals have four. The
  // 10.799999999999999 is what doubles give for 90 * 0.12; computing 90 * 12 / 100 instead would
  // print 10.8 and break the match.
  EXPECT_EQ(dumped,
            R"({"tipousr":"2","lblnotrx":"","txtdocumento":"","txtfecha":"2025-03-07","txttipotrx":"",)"
            R"("txtcliente":"C0042","txtsubcliente":"","txtprovincia":"","txtciudad":"","txttermino":"",)"
            R"("txtvendedor":"V01","txtprecio":"","txtimpto":"","txtbodega":"","txtfrmenvio":"","txtatencion":"",)"
            R"("txtentrega":"","txtvalidez":"","txtreferencia":"","txtptoentrega":"Av. 1","txtruta":"RUTA01",)"
            R"("lblsubtotal":"150.0000","lbltotaldscto":"10.0000","lbltotaliva":"10.8000","txtflete":"0",)"
            R"("lblneto":"150.80","detalle":[)"
            R"({"newRecord":true,"colproducto":"P1","colpreciouni":10.0,"colcantidad":10.0,"colbonif":0.0,)"
            R"("coldescto":10.0,"colimpto":true,"colsubtotal":100.0,"coldsctovlr":10.0,"colimptovlr":10.799999999999999,)"
            R"("colnotas":""},)"
            R"({"newRecord":true,"colproducto":"P2","colpreciouni":10.0,"colcantidad":5.0,"colbonif":1.0,)"
            R"("coldescto":0.0,"colimpto":false,"colsubtotal":50.0,"coldsctovlr":0.0,"colimptovlr":0.0,)"
            R"("colnotas":"sin hielo"}],)"
            R"("fx1":"fxValidaParamsProducto","modulo":"CXC","sessionID":""})");
}

TEST(SyncPayloads, CustomerGolden) {
  // The row is all defaults, so changing a default in Customer changes this golden text too.
  const std::string dumped = backend::customerPayload(Customer{}).dump();
  EXPECT_EQ(dumped,
            R"({"txtcodigo":"","txttipiden":"C","txtruc":"0912345678","txtdescripcion":"Ana Pérez",)"
            R"("txtnombrecomer":"Tienda Ana","txtdireccion":"Av. 1","tipo":"01","subtipo":"02","txtpbx":"042000000",)"
            R"("vendedor":"V01","txtprecio":"PVP","txtwebsite":"","txtinteres":"N","txtrelaciona":"N","area":"",)"
            R"("txtemail":"ana@example.invalid","txtemail2":"","txtemail3":"","txtctamayor":"","txtctadescto":"",)"
            R"("txtapartado":"","txtlimite":1500.0,"txtpromdiaspgo":0,"txtclasifica":"A","txtstatus":"A",)"
            R"("txtecomm":"C"})");
}

}  // namespace
