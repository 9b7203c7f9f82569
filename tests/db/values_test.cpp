#include "db_test_support.h"

#include <gtest/gtest.h>

using namespace db;
using dbtest::MemoryDbTest;

namespace {

using ValuesTest = MemoryDbTest;

TEST_F(ValuesTest, CarttempInsertWithRequiredValuesReadsDefaults) {
  auto& t = database.carttemp();
  database.insert(t, CarttempCompanion::insert({.empresaId = "001", .id = 1, .linea = 1, .cliente = "", .idLogin = "u1",
                                                .caja = "001", .producto = "P1", .updatedAt = dbtest::at("2024-05-01T10:15:30.750")}));
  const CarttempData row = database.select(t).getSingle();
  EXPECT_EQ(row.fraccion, "F");
  EXPECT_EQ(row.mesa, QString(""));
  EXPECT_EQ(row.npersonas, 0);
  EXPECT_FALSE(row.impuesto.has_value());
  EXPECT_EQ(row.updatedAt, dbtest::at("2024-05-01T10:15:30"));
}

}  // namespace
