// What a sale or quote ticket reads from the database.
#include "printing_fixture.h"

#include "printing/ticket_data.h"

#include <gtest/gtest.h>

using namespace printing;

namespace {

using TicketDataTest = printingtest::PrintingTest;

// Covers the sums built from the sale lines, the texts joined from other tables, and the lists of
// lines and payments.
TEST_F(TicketDataTest, SaleHeaderLinesPaymentsAndTotals) {
  seedSale();
  // With the seeded lines this makes the subtotal 24.25 and the tax 1.08 + 1.08 - 0.5 = 1.66, so a
  // negative tax lowers the tax sum.
  addSaleLine(15, 4, "GONE", 1, 2, 0, -0.5);  // a product that is missing, a negative tax
  const auto data = TicketData::loadVenta(database, 15, "001");
  ASSERT_TRUE(data);
  const Json& v = data->venta;
  EXPECT_EQ(v["id"], 15);
  EXPECT_EQ(v["tipotrx"], "FACTURA");  // the till's description replaces the sale's code
  EXPECT_EQ(v["serie"], "001-002");
  EXPECT_EQ(v["secuencial"], "1000");
  EXPECT_EQ(v["mensaje"], "Vuelva pronto");
  EXPECT_EQ(v["nombre_razonsocial"], "Juan Pérez");
  EXPECT_EQ(v["email"], "cliente@example.com");
  EXPECT_DOUBLE_EQ(v["subtotal"].get<double>(), 9 + 3.25 + 10 + 2);
  EXPECT_DOUBLE_EQ(v["descuento"].get<double>(), 1.0);  // 10 % of line 3's gross
  EXPECT_DOUBLE_EQ(v["impuestos"].get<double>(), 1.08 + 1.08 - 0.5);
  // The two bases give 3.25 + 19 = 22.25, which is 2 less than the subtotal: the amount of the
  // line with the negative tax.
  EXPECT_DOUBLE_EQ(v["basecero"].get<double>(), 3.25);
  EXPECT_DOUBLE_EQ(v["baseiva"].get<double>(), 19.0);  // the negative tax line counts in neither base
  EXPECT_DOUBLE_EQ(v["cantidad"].get<double>(), 8.0);

  // The count is asserted, not just expected, because the indexing below needs four entries.
  ASSERT_EQ(data->detalles.size(), 4u);
  EXPECT_EQ(data->detalles[0]["descripcion"], "Café molido 500g");
  EXPECT_EQ(data->detalles[1]["factor"], 12.0);
  EXPECT_EQ(data->detalles[3]["producto"], "GONE");
  // A line whose product is missing keeps its place and its code, but the description key is
  // absent, not null.
  EXPECT_FALSE(data->detalles[3].contains("descripcion"));

  ASSERT_EQ(data->pagos.size(), 2u);
  EXPECT_EQ(data->pagos[0]["descripcion"], "Efectivo");
  EXPECT_EQ(data->pagos[1]["monto"], 10.12);
  ASSERT_TRUE(data->parametros);
  EXPECT_EQ(data->parametros->nombrecomercial, "Tienda Andina");
  ASSERT_TRUE(data->bodega);
  EXPECT_EQ(data->bodega->direccion, "Sucursal Norte");
}

TEST_F(TicketDataTest, SaleNotFoundWithoutTillOrInAnotherCompany) {
  seedSale();
  addSale(16, "009", "", 1, 0);  // till 009 has no row
  EXPECT_FALSE(TicketData::loadVenta(database, 16, "001"));
  EXPECT_FALSE(TicketData::loadVenta(database, 99, "001"));
  // Sale and till are the same as in the first test; the company is no argument, it comes from the
  // session that login changes.
  login("E2", "cajero1");
  EXPECT_FALSE(TicketData::loadVenta(database, 15, "001"));
}

TEST_F(TicketDataTest, SaleWithoutCustomerRow) {
  seedSale();
  // A missing customer does not stop the load as a missing till does: the sale comes back without
  // the customer keys.
  addSale(17, "001", "9999", 1, 0);
  const auto data = TicketData::loadVenta(database, 17, "001");
  ASSERT_TRUE(data);
  EXPECT_FALSE(data->venta.contains("nombre_razonsocial"));
  EXPECT_FALSE(data->venta.contains("direccion"));
  EXPECT_TRUE(data->detalles.empty());
  EXPECT_TRUE(data->pagos.empty());
}

TEST_F(TicketDataTest, WarehouseRule) {
  addWarehouse("07", "Primera");
  addWarehouse("08", "Segunda");
  addTill("001", "08");
  addTill("002", "");
  addTill("003", "99");
  // 08 is not the first warehouse, so this result can come from the till's own code and not from
  // the fallback.
  EXPECT_EQ(TicketData::warehouseForTill(database, kCompany, "001")->bodega, "08");
  EXPECT_EQ(TicketData::warehouseForTill(database, kCompany, "002")->bodega, "07");  // no code: the first one
  EXPECT_EQ(TicketData::warehouseForTill(database, kCompany, "003")->bodega, "07");  // unknown code
  EXPECT_EQ(TicketData::warehouseForTill(database, kCompany, "404")->bodega, "07");  // no till row
  // The fallback stays inside the given company: 07 and 08 exist, yet E9 gets no warehouse.
  EXPECT_FALSE(TicketData::warehouseForTill(database, "E9", "001"));
}

TEST_F(TicketDataTest, QuoteOfTheSessionCompany) {
  addProduct("P1", "Café molido 500g");
  addQuoteLine(kCompany, 7, 1, "P1", 2, 4.5, "Entrega el lunes");
  addQuoteLine(kCompany, 7, 2, "P9", 3, 1);
  addQuoteLine(kCompany, 7, 3, "P1", 1, 4.5);
  // If this line leaked in, it would add 50 x 50 = 2500 to the sums and a fourth detail.
  addQuoteLine("E2", 7, 1, "X", 50, 50);  // the same number in another company
  // A quote is loaded without a till argument, so its warehouse is reached through the session
  // user: cajero1, till 001, warehouse 01.
  addUser("cajero1", "001");
  addTill("001", "01");
  addWarehouse("01", "Sucursal Norte");

  const auto data = TicketData::loadProforma(database, 7);
  ASSERT_TRUE(data);
  ASSERT_EQ(data->detalles.size(), 3u);
  // Summing would give 2 + 3 + 1 = 6; unlike the subtotal, the quantity is not added up.
  EXPECT_EQ(data->proforma["cantidad"], 2.0);  // the first line's own value
  EXPECT_DOUBLE_EQ(data->proforma["subtotal"].get<double>(), 9 + 3 + 4.5);
  EXPECT_DOUBLE_EQ(data->proforma["total"].get<double>(), 9 + 3 + 4.5);
  EXPECT_EQ(data->proforma["notas"], "Entrega el lunes");
  EXPECT_EQ(data->detalles[0]["descripcion"], "Café molido 500g");
  EXPECT_FALSE(data->detalles[1].contains("descripcion"));
  ASSERT_TRUE(data->bodega);
  EXPECT_EQ(data->bodega->bodega, "01");

  EXPECT_FALSE(TicketData::loadProforma(database, 8));
  login(kCompany, "nadie");  // no user row: no warehouse
  EXPECT_FALSE(TicketData::loadProforma(database, 7)->bodega);
}

}  // namespace
