#pragma once

// A small catalogue of the company "001" for the order area's pages: one
// customer with its tax, term, price list and two extra delivery points,
// products with prices, a quantity range and stock, and the company's
// parameters allowing discounts.
#include <QByteArray>

class QImage;

namespace db {
class AppDatabase;
}

namespace orderstest {

// Customer "0911"; products "A001" (range 10 to 50 at 2.20 and 5 %), "B002"
// (barcode "7861234"), "C003" to "F006"; `withPictures` gives some a picture.
void seedOrderArea(db::AppDatabase& database, bool withPictures);
// `image` as the bytes of a PNG file.
QByteArray pngBytes(const QImage& image);

}  // namespace orderstest
