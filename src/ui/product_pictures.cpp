#include "ui/product_pictures.h"

#include <QBuffer>
#include <QCache>
#include <QHashFunctions>
#include <QImageReader>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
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

void keep(const QString& key, const ScaledPicture& picture) {
  const QMutexLocker locked(&lock());
  cache().insert(key, new ScaledPicture(picture), std::max<qint64>(1, picture.image.sizeInBytes()));
}

}  // namespace

ScaledPicture ProductPictures::scaled(const QByteArray& bytes, QSize pixels, PictureFit fit) {
  if (const std::function<void()>& hook = decodeHook()) hook();
  pixels = pixels.expandedTo(QSize(1, 1));
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize full = reader.size();
  // The size the picture takes in the box: covering it (then cut to it), or inside it.
  const QSize target = !full.isValid()           ? pixels
                       : fit == PictureFit::Cover ? full.scaled(pixels, Qt::KeepAspectRatioByExpanding)
                                                  : full.scaled(pixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  if (full.isValid() && (full.width() > target.width() || full.height() > target.height())) {
    // Decoded straight at that size (a JPEG is then decoded at a fraction of
    // its size, never whole).
    reader.setScaledSize(target);
  }
  QImage image = reader.read();
  if (image.isNull()) return ScaledPicture{.image = QImage(), .broken = true};
  if (fit == PictureFit::Contain) {
    if (image.size() != target) image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  } else if (image.size() != pixels) {
    image = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    image = image.copy((image.width() - pixels.width()) / 2, (image.height() - pixels.height()) / 2, pixels.width(),
                       pixels.height());
  }
  return ScaledPicture{.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied), .broken = false};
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

void ProductPictures::waitForDecodes() { pool().waitForDone(); }

void ProductPictures::clearCache() {
  const QMutexLocker locked(&lock());
  cache().clear();
}

}  // namespace ui
