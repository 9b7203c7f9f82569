/*
 * Reads and prepares `archivo` rows that hold image bytes, addressed by company and by the image
 * number written as text.
 */
#include "db/product_image.h"

#include "db/app_database.h"

namespace db {

QString ProductImage::key(qint64 imageNumber) { return QString::number(imageNumber); }

std::optional<QByteArray> ProductImage::bytesFor(AppDatabase& database, const QString& empresa, qint64 imageNumber) {
  const ArchivoTable& archivo = database.archivo();
  const auto row =
      database.select(archivo).where(archivo.empresaId.eq(empresa) && archivo.id.eq(key(imageNumber))).getSingleOrNull();
  if (!row) return std::nullopt;
  return row->imagenBlob;
}

// The id is built by key, as in bytesFor; a different text form here would leave the stored image
// unfindable.
ArchivoCompanion ProductImage::companion(const QString& empresa, qint64 imageNumber, const QByteArray& bytes) {
  ArchivoCompanion c;
  c.empresaId = empresa;
  c.id = key(imageNumber);
  c.imagenBlob = bytes;
  return c;
}

}  // namespace db
