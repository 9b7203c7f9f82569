/*
 * Builds the rows of company "001" in a fixed order through the database's own `upsert`, so tests
 * run against real tables instead of mocks. Rows find each other by plain codes: a customer names
 * its tax, term and price list, a price and a stock row name their product, and a product names
 * its picture by number. A code changed in one place must therefore change in the others too.
 * Pictures are drawn in memory and encoded by `pngBytes`, so no image files are needed.
 */
#include "order_area_data.h"

#include "db/app_database.h"
#include "db/product_image.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>

namespace orderstest {

namespace {

// Draws a 48-pixel disc, half again as bright as `color`, centred on a 96-pixel square: 24 pixels
// of margin on each side. Different colours thus give images that can be told apart by eye.
QByteArray picture(const QColor& color) {
  QImage image(96, 96, QImage::Format_ARGB32);
  image.fill(color);
  QPainter painter(&image);
  painter.setBrush(color.lighter(150));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRect(24, 24, 48, 48));
  // The painter must let go of the image before the pixels are read for encoding.
  painter.end();
  return pngBytes(image);
}

}  // namespace

// Encodes in memory: the buffer writes straight into `bytes`, and it has to be open for writing
// before `save` gets it. A null image writes nothing and gives an empty array.
QByteArray pngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

void seedOrderArea(db::AppDatabase& database, bool withPictures) {
  // One timestamp for all rows, so none looks newer than another.
  const QDateTime now = QDateTime::currentDateTime();
  // The customer with every link filled in: "IVA15", "T30" and "01" each have their own row
  // further down.
  database.upsert(database.clientes(),
                  db::Cliente{.empresaId = "001", .idt = "0911", .tipoiden = "R", .cliente = "C0911",
                              .nombreRazonsocial = "Comercial El Sol S.A.", .nombreComercial = "El Sol",
                              .direccion = "Av. 9 de Octubre 100", .direccion2 = "Local 3", .telefono = "042345678",
                              .email = "compras@elsol.ec", .tipo = "", .subtipo = "", .vendedor = "Ana Vendedora",
                              .tipoPrecio = "01", .impuesto = "IVA15", .termino = "T30", .consumo = 250.5,
                              .cupo = 5000, .estado = "A", .updatedAt = now}
                      .toCompanion());
  // The sparse counterpart: no trade name, phone, mail or term, and no extra delivery points, so
  // pages also meet empty fields.
  database.upsert(database.clientes(),
                  db::Cliente{.empresaId = "001", .idt = "0922", .tipoiden = "C", .cliente = "C0922",
                              .nombreRazonsocial = "Tienda La Esquina", .nombreComercial = "", .direccion = "Calle 5",
                              .direccion2 = "", .telefono = "", .email = "", .tipo = "", .subtipo = "",
                              .vendedor = "Ana Vendedora", .tipoPrecio = "01", .impuesto = "IVA15", .termino = "",
                              .consumo = 0, .cupo = 800, .estado = "A", .updatedAt = now}
                      .toCompanion());
  database.upsert(database.impuestos(), db::Impuesto{.empresaId = "001", .impuesto = "IVA15", .descripcion = "IVA 15%",
                                                     .porcentaje = 15, .estado = "A", .updatedAt = now}
                                            .toCompanion());
  database.upsert(database.terminos(), db::Termino{.empresaId = "001", .termino = "T30", .descripcion = "Crédito 30 días",
                                                   .cantdias = 30, .estado = "A", .updatedAt = now}
                                           .toCompanion());
  database.upsert(database.tipoprecio(), db::TipoprecioData{.empresaId = "001", .precio = "01",
                                                            .descripcion = "Precio mayorista", .estado = "A",
                                                            .updatedAt = now}
                                             .toCompanion());
  // Extra addresses share the customer's `idt` and differ by `linea`. The first has a reference
  // and coordinates, the second leaves both unset.
  database.upsert(database.clientes2(),
                  db::Clientes2Data{.empresaId = "001", .idt = "0911", .linea = 1, .ubicacion = "Bodega",
                                    .direccion = "Km 5 vía Daule", .referencia = QString("Junto al parque"),
                                    .coordenadasGps = QString("-2.1,-79.9"), .estado = "A", .updatedAt = now}
                      .toCompanion());
  database.upsert(database.clientes2(),
                  db::Clientes2Data{.empresaId = "001", .idt = "0911", .linea = 2, .ubicacion = "Sucursal Norte",
                                    .direccion = "Av. Francisco de Orellana", .estado = "A", .updatedAt = now}
                      .toCompanion());

  struct Item {
    const char* code;
    const char* name;
    const char* brand;
    double price;
    double discount;
    double stock;
    const char* tax;
    QColor color;
  };
  // The rows vary on purpose: two have a discount, "D004" has no stock, both tax flags occur, and
  // a default `QColor()` marks a product that never gets a picture.
  const Item items[] = {
      {"A001", "Arroz Flor 2kg", "Flor", 2.5, 0, 120, "N", QColor(0xF4, 0xB4, 0x00)},
      {"B002", "Aceite Girasol 1L", "La Favorita Industrial", 3.1, 2, 48, "S", QColor(0x4C, 0xAF, 0x50)},
      {"C003", "Atún en agua 170g", "Real", 1.65, 0, 300, "S", QColor(0x21, 0x96, 0xF3)},
      {"D004", "Leche entera 1L", "Toni", 1.05, 0, 0, "N", QColor()},
      {"E005", "Detergente 1kg", "Deja", 4.75, 5, 36, "S", QColor(0xE9, 0x1E, 0x63)},
      {"F006", "Galletas María", "Nestlé", 0.85, 0, 200, "S", QColor()},
  };
  // Counts pictures, not products: with pictures on, "A001", "B002" and "C003" get 1 to 3, "D004"
  // is passed over and "E005" gets 4.
  qint64 pictureNumber = 0;
  for (const Item& item : items) {
    const bool pictured = withPictures && item.color.isValid();
    if (pictured) {
      ++pictureNumber;
      // The same number goes into the product's `archivoImagen` below; a product without a picture
      // stores 0 there.
      database.upsert(database.archivo(), db::ProductImage::companion("001", pictureNumber, picture(item.color)));
    }
    database.upsert(database.productos(),
                    db::Producto{.empresaId = "001", .producto = item.code, .descripcion = item.name, .clase = "ABA",
                                 .marca = item.brand, .medida = "UNIDAD", .servicio = "N", .impuesto = item.tax,
                                 .codbarra = QString::fromLatin1(item.code) == "B002" ? "7861234" : QString(), .factor = 1,
                                 .archivoImagen = pictured ? pictureNumber : 0, .estado = "A", .updatedAt = now}
                        .toCompanion());
    // Price list "01" is the one both customers carry in `tipoPrecio`, so each product has a price
    // for them.
    database.upsert(database.precios(), db::Precio{.empresaId = "001", .producto = item.code, .codigo = "01",
                                                   .precio = item.price, .descto = item.discount, .updatedAt = now}
                                            .toCompanion());
    database.upsert(database.stock(), db::StockData{.empresaId = "001", .producto = item.code, .bodega = "01",
                                                    .existencia = item.stock, .updatedAt = now}
                                          .toCompanion());
  }
  // Within the range "A001" costs 2.2 instead of its list price of 2.5, with 5 % in place of no
  // discount.
  database.upsert(database.precios2(), db::Precios2Data{.empresaId = "001", .producto = "A001", .unidesde = 10,
                                                        .unihasta = 50, .precio = 2.2, .porcentaje = 5, .updatedAt = now}
                                           .toCompanion());
  // This table is keyed by `empresa`, not `empresaId`. Its picture is stored whatever
  // `withPictures` says, because the flag covers products only.
  database.upsert(database.parametros(),
                  db::Parametro{.empresa = "001", .nombre = "Distribuidora Andina", .ruc = "0990011223001",
                                .direccion = "Av. Las Américas", .ciudad = "Guayaquil", .intervaloSync = 25,
                                .desctosybonif = "S", .imagenBlob = picture(QColor(0x00, 0x96, 0x88)), .updatedSync = now,
                                .updatedAt = now}
                      .toCompanion());
}

}  // namespace orderstest
