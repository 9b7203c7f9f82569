#pragma once

#include "db/tables/archivo.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace db {

class AppDatabase;

// The image of a product: the `archivo` row of the product's company whose
// `id` is the image key of `productos.archivo_imagen`.
class ProductImage {
 public:
  // The image number in decimal: digits, a leading "-" when negative, no
  // leading zeros and no separators (7 gives "7", 120 gives "120").
  static QString key(qint64 imageNumber);
  // Only numbers above 0 name an image.
  static bool hasImage(qint64 imageNumber) { return imageNumber > 0; }

  // The stored bytes; none without a row (also for image number 0).
  static std::optional<QByteArray> bytesFor(AppDatabase& database, const QString& empresa, qint64 imageNumber);
  // The companion that stores the bytes of an image (all three columns set).
  static ArchivoCompanion companion(const QString& empresa, qint64 imageNumber, const QByteArray& bytes);
};

}  // namespace db
