#include "ui/product_pictures.h"

#include "platform/log.h"
#include "ui/jpeg_means.h"
#include "ui/picture_bytes_device.h"
#include "ui/picture_header.h"
#include "ui/png_deep_rows.h"

#include <QCache>
#include <QHashFunctions>
#include <QImageReader>
#include <QMutex>
#include <QPromise>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace ui {
namespace {

// The two keys of the bytes' digest: two independent 64-bit hashes of every
// byte make one of 128 bits.
constexpr size_t kDigestSeeds[] = {0x9e3779b97f4a7c15ULL, 0xc2b2ae3d27d4eb4fULL};

// These live until the process ends (never destroyed): a decode may still run
// on its thread while the program exits.
QMutex& lock() {
  static auto* mutex = new QMutex();
  return *mutex;
}

QCache<QString, ScaledPicture>& cache() {
  static auto* pictures = new QCache<QString, ScaledPicture>(ProductPictures::kCacheBytes);
  return *pictures;
}

// The CPU time one decode may take before its bytes are cut off.
std::atomic<qint64>& decodeCpu() {
  static std::atomic<qint64> nanoseconds{
      std::chrono::duration_cast<std::chrono::nanoseconds>(ProductPictures::kDecodeCpu).count()};
  return nanoseconds;
}

std::function<void()>& decodeHook() {
  static auto* hook = new std::function<void()>();
  return *hook;
}

// The pictures' own threads: a page of large photos keeps them busy, and the
// program's shared pool serves other work.
QThreadPool& pool() {
  static QThreadPool* threads = [] {
    auto* p = new QThreadPool();  // lives until the process ends
    p->setMaxThreadCount(2);
    return p;
  }();
  return *threads;
}

// The cache key: the bytes' length and a digest of every byte (two photos of
// one camera with a white border share their length and both ends), the
// size shown and the fit. Qt's hash of bytes runs at several GB/s, so a large
// photo costs a millisecond or two.
QString keyOf(const QByteArray& bytes, QSize pixels, PictureFit fit) {
  QString key = QString::number(bytes.size());
  for (const size_t seed : kDigestSeeds) {
    key += QLatin1Char(':') + QString::number(qHashBits(bytes.constData(), size_t(bytes.size()), seed), 16);
  }
  return key + QStringLiteral("@%1x%2%3")
                   .arg(pixels.width())
                   .arg(pixels.height())
                   .arg(fit == PictureFit::Cover ? QLatin1Char('c') : QLatin1Char('i'));
}

// The products whose picture's fault was logged.
QSet<QString>& reported() {
  static auto* products = new QSet<QString>();
  return *products;
}

ScaledPicture refused(PictureFault fault, const QString& detail) {
  return ScaledPicture{.image = QImage(), .fault = fault, .detail = detail};
}

QString tooLarge(qint64 bytes) {
  return QStringLiteral(": demasiado grande (%1 MB al decodificarla; se admiten %2 MB)")
      .arg(bytes / (1024 * 1024))
      .arg(ProductPictures::kDecodeBytes / (1024 * 1024));
}

QString tooManyPixels(qint64 pixels, qint64 bound) {
  return QStringLiteral(": demasiado grande (%1 megapíxeles; se admiten %2)").arg(pixels / 1000000).arg(bound / 1000000);
}

QString tooMuchWork(const PictureHeader& header) {
  const qint64 millions = header.scanBlocks / 1000000;
  const QString blocks =
      header.scans == 1 ? QStringLiteral("%1 millones de bloques").arg(millions)
                        : QStringLiteral("%1 pasadas sobre %2 millones de bloques en total").arg(header.scans).arg(millions);
  return QStringLiteral(": demasiado costosa de decodificar (%1; se admiten %2 millones)")
      .arg(blocks)
      .arg(ProductPictures::kScanBlocks / 1000000);
}

// The formats the scaler takes as they are (ARGB32 and RGBA64 are
// premultiplied in place first).
bool scalesAsItIs(QImage::Format format) {
  switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
      return true;
    default:
      return false;
  }
}

// What a picture of `size` decoded whole into `format` holds at once: its
// pixels, and the copy of 32 bits per pixel that the scaler needs of the
// others.
qint64 wholeBytes(QSize size, QImage::Format format) {
  if (size.isEmpty()) return 0;
  const qint64 pixels = qint64(size.width()) * size.height();
  if (pixels > (qint64(1) << 40)) return qint64(1) << 60;  // far beyond any bound, and two still add up
  const qint64 bits = qint64(QImage::toPixelFormat(format).bitsPerPixel());
  return (pixels * bits + 7) / 8 + (scalesAsItIs(format) ? 0 : pixels * 4);
}

// A picture decoded whole, in a format the scaler takes as it is: a
// picture's own pixels premultiplied in place, or converted to 32 bits.
void takeForScaling(QImage& image) {
  if (image.format() == QImage::Format_ARGB32) {
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
  } else if (image.format() == QImage::Format_RGBA64) {
    image.convertTo(QImage::Format_RGBA64_Premultiplied);
  } else if (!scalesAsItIs(image.format())) {
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  }
}

// The middle part of a picture of `source` with the aspect ratio of `box`,
// in the picture's own pixels: all of its height and the middle of its
// width when it is wider than the box, else the other way round.
QRect coverPart(QSize source, QSize box) {
  const qint64 width = source.width();
  const qint64 height = source.height();
  if (width * box.height() > qint64(box.width()) * height) {
    const qint64 part = std::clamp<qint64>((height * box.width() + box.height() / 2) / box.height(), 1, width);
    return QRect(int((width - part) / 2), 0, int(part), int(height));
  }
  const qint64 part = std::clamp<qint64>((width * box.height() + box.width() / 2) / box.width(), 1, height);
  return QRect(0, int((height - part) / 2), int(width), int(part));
}

// The size a PNG whose rows are scaled as they are read is asked for: the
// picture scaled to cover the box (then cut to it) or to fit inside it;
// invalid when that is no smaller than the picture (its decoder scales down
// only, and a thin picture covering a box would grow far beyond the box).
QSize rowsSize(QSize full, QSize target, PictureFit fit) {
  const QSize size = fit == PictureFit::Cover ? full.scaled(target, Qt::KeepAspectRatioByExpanding) : target;
  if (size.width() > full.width() || size.height() > full.height() || size == full) return {};
  return size;
}

// The part of `image` (decoded whole, in a format the scaler takes) that
// covers a box of `target`, scaled to it: cut before any scaling, from a
// view of the decoded pixels rather than a copy of them.
QImage coverCut(const QImage& image, QSize target) {
  const QRect part = coverPart(image.size(), target);
  if (part.size() == target) return image.copy(part);
  const QImage view(image.constBits() + qsizetype(part.y()) * image.bytesPerLine() +
                        qsizetype(part.x()) * (image.depth() / 8),
                    part.width(), part.height(), image.bytesPerLine(), image.format());
  return view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);  // new pixels, the box's
}

void keep(const QString& key, const ScaledPicture& picture) {
  const QMutexLocker locked(&lock());
  cache().insert(key, new ScaledPicture(picture), std::max<qint64>(1, picture.image.sizeInBytes()));
}

}  // namespace

ScaledPicture ProductPictures::scaled(const QByteArray& bytes, QSize pixels, PictureFit fit) {
  if (const std::function<void()>& hook = decodeHook()) hook();
  pixels = pixels.expandedTo(QSize(1, 1));
  const PictureHeader header = PictureHeader::read(bytes);
  if (header.kind == PictureHeader::Kind::None) {
    return refused(PictureFault::Unreadable,
                   QStringLiteral("no es una imagen JPEG, PNG, GIF o BMP sin comprimir (%1 bytes)").arg(bytes.size()));
  }
  const QSize full = header.size;
  const QString format = QString::fromLatin1(header.format().toUpper());
  const QString what = QStringLiteral("%1 de %2x%3 px").arg(format).arg(full.width()).arg(full.height());
  if (header.unread) {
    return refused(PictureFault::Unreadable, what + QLatin1Char(' ') + QString::fromUtf8(header.unread) +
                                                 QStringLiteral(": una imagen %1 que este programa no lee").arg(format));
  }
  PictureBytesDevice device(bytes, std::chrono::nanoseconds(decodeCpu().load()));
  QImageReader reader(&device, header.format());
  reader.setAutoDetectImageFormat(false);
  const bool jpeg = header.kind == PictureHeader::Kind::Jpeg;
  // The size the picture takes in the box: the box's (covered, cut to it), or inside it.
  const QSize target =
      fit == PictureFit::Cover ? pixels : full.scaled(pixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  QSize rowsTo;  // a PNG's rows scaled to this as they are read, when that holds less than the picture whole

  // A JPEG's part that covers the box, and the scale libjpeg decodes it at:
  // straight at up to an eighth of its size each way (libjpeg scales by 1/2,
  // 1/4 or 1/8 while it decodes a part whose edges fall on that scale's
  // pixels).
  QRect part(QPoint(0, 0), full);
  int scale = 8;
  if (fit == PictureFit::Cover) part = coverPart(full, target);
  while (scale > 1 && (part.width() / scale < target.width() || part.height() / scale < target.height())) scale /= 2;
  part = QRect(part.x() / scale * scale, part.y() / scale * scale, part.width() / scale * scale,
               part.height() / scale * scale);
  bool means = false;  // a progressive JPEG read from its scans of block means, at an eighth of its size

  // What decoding it would hold, and the work it would do, from its headers alone.
  if (jpeg) {
    const bool libjpegHolds = !header.jpegScans || header.decoderBytes <= kDecodeBytes;
    const bool libjpegWorks = header.scanBlocks <= kScanBlocks;
    // The means: two bytes a block, the picture at an eighth, and its copy cut or scaled.
    const qint64 meansBytes = header.decoderBytes / 64 + 8 * ((qint64(full.width()) + 7) / 8) * ((full.height() + 7) / 8);
    const bool meansFit = header.progressive && (header.jpegColours == 1 || header.jpegColours == 3) &&
                          meansBytes <= kDecodeBytes && header.meanBlocks <= kScanBlocks;
    means = meansFit && (scale == 8 || !libjpegHolds || !libjpegWorks);
    if (!means && !libjpegHolds) return refused(PictureFault::TooLarge, what + tooLarge(header.decoderBytes));
    if (!means && !libjpegWorks) return refused(PictureFault::TooLarge, what + tooMuchWork(header));
  } else {
    QImage::Format decoded = reader.imageFormat();
    if (decoded == QImage::Format_Invalid) decoded = QImage::Format_ARGB32;  // a GIF's, not told beforehand
    const qint64 whole = wholeBytes(full, decoded) + wholeBytes(header.frame, QImage::Format_ARGB32);
    const bool deepRows = header.pngDeepRows && pngDeepRowsRead();
    rowsTo = header.pngRows || deepRows ? rowsSize(full, target, fit) : QSize();
    const qint64 rows = rowsTo.isValid() ? 4 * qint64(rowsTo.width()) * rowsTo.height() + 24 * qint64(full.width())
                                         : whole;
    if (rows >= whole) rowsTo = QSize();
    if (rowsTo.isValid() && header.pixels() > kRowPixels) {
      return refused(PictureFault::TooLarge, what + tooManyPixels(header.pixels(), kRowPixels));
    }
    if (std::min(whole, rows) > kDecodeBytes) return refused(PictureFault::TooLarge, what + tooLarge(std::min(whole, rows)));
  }
  if (!header.whole) {
    return refused(PictureFault::Incomplete,
                   what + QStringLiteral(" incompleta: sus %1 bytes no alcanzan para ese tamaño").arg(bytes.size()));
  }

  QImage image;
  if (means) {
    image = jpegMeans(bytes);
    if (!image.isNull() && fit == PictureFit::Cover) image = coverCut(image, target);
  } else if (jpeg) {
    if (fit == PictureFit::Cover) {
      // Only the part that covers the box is decoded.
      reader.setClipRect(part);
      reader.setScaledSize(target);
    } else if (full.width() > target.width() || full.height() > target.height()) {
      reader.setScaledSize(target);  // decoded at a fraction of its size, never whole
    }
    image = reader.read();
  } else {
    if (rowsTo.isValid() && !header.pngRows) {
      image = pngDeepRows(bytes, rowsTo);
    } else {
      if (rowsTo.isValid()) reader.setScaledSize(rowsTo);
      image = reader.read();
    }
    if (!image.isNull() && !device.cutOff()) {
      takeForScaling(image);
      if (fit == PictureFit::Cover) image = coverCut(image, target);
    }
  }
  if (device.cutOff()) {
    return refused(PictureFault::TooLarge,
                   what + QStringLiteral(": demasiado costosa de decodificar (se cortó al pasar de %1 ms de CPU)")
                              .arg(decodeCpu().load() / 1000000));
  }
  if (image.isNull()) {
    return refused(PictureFault::Unreadable, what + QStringLiteral(" que no se pudo leer (%1 bytes)").arg(bytes.size()));
  }
  if (image.size() != target) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return ScaledPicture{.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)};
}

void ProductPictures::reportFault(const QString& product, const ScaledPicture& picture) {
  if (!picture.broken()) return;
  {
    const QMutexLocker locked(&lock());
    if (reported().contains(product)) return;
    reported().insert(product);
  }
  platform::logLine(QStringLiteral("[Imágenes] La imagen del producto %1 no se muestra: %2")
                        .arg(product.isEmpty() ? QStringLiteral("(sin código)") : product, picture.detail));
}

std::optional<ScaledPicture> ProductPictures::cached(const QByteArray& bytes, QSize pixels, PictureFit fit) {
  const QString key = keyOf(bytes, pixels, fit);
  const QMutexLocker locked(&lock());
  if (const ScaledPicture* found = cache().object(key)) return *found;
  return std::nullopt;
}

ScaledPicture ProductPictures::prepare(const QByteArray& bytes, QSize pixels, PictureFit fit) {
  if (std::optional<ScaledPicture> found = cached(bytes, pixels, fit)) return *found;
  ScaledPicture picture = scaled(bytes, pixels, fit);
  keep(keyOf(bytes, pixels, fit), picture);
  return picture;
}

QFuture<ScaledPicture> ProductPictures::decode(QByteArray bytes, QSize pixels, PictureFit fit) {
  auto promise = std::make_shared<QPromise<ScaledPicture>>();
  QFuture<ScaledPicture> future = promise->future();
  promise->start();
  pool().start([promise, bytes = std::move(bytes), pixels, fit] {
    if (!promise->isCanceled()) promise->addResult(prepare(bytes, pixels, fit));
    promise->finish();
  });
  return future;
}

void ProductPictures::setDecodeHook(std::function<void()> hook) { decodeHook() = std::move(hook); }

void ProductPictures::setDecodeCpu(std::chrono::nanoseconds cpu) { decodeCpu() = cpu.count(); }

void ProductPictures::waitForDecodes() { pool().waitForDone(); }

void ProductPictures::clearCache() {
  const QMutexLocker locked(&lock());
  cache().clear();
}

}  // namespace ui
