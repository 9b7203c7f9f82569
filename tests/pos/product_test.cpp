// The selling product: built from rows, its stock text and its picture.
#include "pos/product.h"

#include "db/product_image.h"

#include "pos_fixture.h"

#include <gtest/gtest.h>

namespace {

using postest::kWhen;

// Checks how a product is put together from its catalogue row and the optional price, stock and
// picture, how its stock is worded, and how a picture is fetched from the database. row() builds
// the catalogue row and varies just factor and medida, the two row values the wording depends on.
// The first two tests need no database, while the picture test writes a row through the fixture
// and reads it back.
db::Producto row(double factor, const char* medida) {
  return db::Producto{.empresaId = "001", .producto = "P1", .descripcion = "Leche", .clase = "LAC", .marca = "M",
                      .medida = QString::fromLatin1(medida), .impuesto = "S", .factor = factor,
                      .archivoImagen = 57, .updatedAt = kWhen};
}

TEST(Product, FromRowsTakesPriceAndStockRowsOrZero) {
  // Price and discount carry more than four decimals on purpose: 2.123456 must come out as 2.1235
  // and 12.34567 as 12.3457.
  const db::Precio price{"001", "P1", "01", "P", 2.123456, 12.34567, kWhen};
  const db::StockData stock{.existencia = 13.123456};
  const pos::Product p = pos::Product::fromRows(row(12, "UNIDAD"), price, stock, QByteArray("img"));
  EXPECT_EQ(p.producto(), QStringLiteral("P1"));
  EXPECT_EQ(p.clase(), QStringLiteral("LAC"));
  EXPECT_DOUBLE_EQ(p.precio(), 2.1235);
  EXPECT_DOUBLE_EQ(p.descto(), 12.3457);
  EXPECT_DOUBLE_EQ(p.existencia(), 13.123456);  // stock is not rounded
  EXPECT_DOUBLE_EQ(p.factor(), 12);
  EXPECT_TRUE(p.isTaxed());
  EXPECT_EQ(p.imageBlob(), QByteArray("img"));

  // Absent price and stock rows read as zero, but an absent picture stays an empty optional rather
  // than becoming empty bytes.
  const pos::Product bare = pos::Product::fromRows(row(0, ""), std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(bare.precio(), 0.0);
  EXPECT_EQ(bare.descto(), 0.0);
  EXPECT_EQ(bare.existencia(), 0.0);
  EXPECT_FALSE(bare.imageBlob());
}

TEST(Product, StockTextInPackagesAndFractionsOrUnits) {
  struct Case {
    double factor;
    const char* medida;
    double existencia;
    const char* text;
  };
  // A factor above 1 splits the stock: 30 / 12 gives 2 packages and 6 fractions, and a part that
  // is zero is left out unless both are. With factor 1 or 0 the quantity is followed by the
  // trimmed measure, and is rounded to four decimals.
  const Case cases[] = {
      {12, "UNIDAD", 30, "2 Uni y 6 Fr"}, {12, "UNIDAD", 24, "2 Uni"}, {12, "UNIDAD", 12, "1 Uni"},
      {12, "UNIDAD", 13.5, "1 Uni y 1.5 Fr"}, {12, "UNIDAD", 5, "5 Fr"}, {12, "UNIDAD", 2.5, "2.5 Fr"},
      {12, "UNIDAD", 0, "0 Fr"}, {1, "UNIDAD", 7, "7 UNID"}, {1, " caja ", 3, "3 caja"}, {1, "", 3.25, "3.25"},
      {1, "", 1.23456, "1.2346"}, {0, "KG", 2, "2 KG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const pos::Product p =
        pos::Product::fromRows(row(c.factor, c.medida), std::nullopt, db::StockData{.existencia = c.existencia}, {});
    EXPECT_EQ(p.stockDescripcion(), QString::fromLatin1(c.text));
  }
}

class ProductImageTest : public postest::PosTest {};

TEST_F(ProductImageTest, PictureByCompanyAndNumber) {
  database->upsert(database->archivo(), db::ProductImage::companion("001", 57, QByteArray("png")));
  EXPECT_EQ(pos::Product::getImageBlob(*database, "001", 57), QByteArray("png"));
  // Each miss changes one half of the key, so a match on the number or on the company alone is not
  // enough.
  EXPECT_FALSE(pos::Product::getImageBlob(*database, "001", 58));
  EXPECT_FALSE(pos::Product::getImageBlob(*database, "002", 57));
}

}  // namespace
