#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QSize>

#include <functional>
#include <optional>

namespace ui {

// How a picture takes its box: cut to cover it whole, or whole inside it.
enum class PictureFit { Cover, Contain };

// A product's picture as a box shows it, decoded and scaled: to cover the
// box's pixels and cut to them, or to fit inside them (aspect ratio kept).
// Only this is kept, never the picture at its full size (a camera's photo of
// 12 megapixels takes 46 MB decoded).
struct ScaledPicture {
  QImage image;         // the box's pixels (covered), or those inside it (contained); null when the bytes are no picture
  bool broken = false;  // the bytes could not be read as a picture

  bool operator==(const ScaledPicture&) const = default;
};

// Decoding and scaling of the products' pictures (the till's and the order
// area's), which never runs on the UI thread (QImage only: a QPixmap is made
// from the result on the UI thread), and the small cache of what was
// decoded, keyed by a digest of every byte of the picture, the size shown and
// the fit, so that a page built again (a list read again, the order screen's
// lines after a line is added or removed) decodes nothing again, and two
// pictures that differ anywhere are never taken for each other.
class ProductPictures {
 public:
  // Bytes up to this length are looked up in the cache on the UI thread (their
  // digest takes a tenth of a millisecond or less); longer ones where they are
  // decoded (a list of 20 camera photos of a megabyte or two each, looked up
  // on the UI thread, held it for tens of milliseconds).
  static constexpr qsizetype kQuickLookupBytes = 256 * 1024;
  // What the cache may hold, in bytes of scaled pictures: a few hundred boxes.
  static constexpr qint64 kCacheBytes = 16 * 1024 * 1024;

  // Decodes `bytes` for a box of `pixels`, on the calling thread (a worker's).
  static ScaledPicture scaled(const QByteArray& bytes, QSize pixels, PictureFit fit = PictureFit::Cover);
  // As `scaled`, through the cache: what is cached is taken, what is not is
  // decoded here and kept.
  static ScaledPicture prepare(const QByteArray& bytes, QSize pixels, PictureFit fit = PictureFit::Cover);
  // What the cache holds for these bytes at this size (safe on any thread;
  // reads every byte).
  static std::optional<ScaledPicture> cached(const QByteArray& bytes, QSize pixels, PictureFit fit = PictureFit::Cover);
  // `prepare` on the pictures' own threads; the future is watched on the UI
  // thread. Cancelling the future before its turn comes drops the decode (a
  // box gone, a page replaced): it then ends with no result.
  static QFuture<ScaledPicture> decode(QByteArray bytes, QSize pixels, PictureFit fit = PictureFit::Cover);

  // Called on the decoding thread before each decode (tests see where pictures
  // are decoded); none by default.
  static void setDecodeHook(std::function<void()> hook);
  // Waits until no decode runs (tests, benchmarks).
  static void waitForDecodes();
  // Empties the cache (tests, benchmarks).
  static void clearCache();
};

}  // namespace ui
