#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QSize>

#include <functional>
#include <optional>

namespace orders {

// A product's picture as a box shows it: decoded and scaled to cover the
// box's pixels, cut to them. Only this is kept, never the picture at its full
// size (a photo of 2400 pixels a side takes 23 MB decoded).
struct ScaledPicture {
  QImage image;         // exactly the box's pixels; null when the bytes are no picture
  bool broken = false;  // the bytes could not be read as a picture

  bool operator==(const ScaledPicture&) const = default;
};

// Decoding and scaling of the products' pictures, which never runs on the UI
// thread (QImage only: a QPixmap is made from the result on the UI thread),
// and the small cache of what was decoded, keyed by a digest of every byte of
// the picture and the size shown, so that a page built again (the order
// screen's lines, after a line is added or removed) decodes nothing again,
// and two pictures that differ anywhere are never taken for each other.
class ProductPictures {
 public:
  // The side of the products list's picture box, in device-independent pixels.
  static constexpr int kListSide = 56;
  // Bytes up to this length are looked up in the cache on the UI thread (their
  // digest takes well under a millisecond); longer ones where they are decoded.
  static constexpr qsizetype kQuickLookupBytes = 2 * 1024 * 1024;

  // Decodes `bytes` to cover `pixels`, on the calling thread (a worker's).
  static ScaledPicture scaled(const QByteArray& bytes, QSize pixels);
  // As `scaled`, through the cache: what is cached is taken, what is not is
  // decoded here and kept.
  static ScaledPicture prepare(const QByteArray& bytes, QSize pixels);
  // What the cache holds for these bytes at this size (safe on any thread;
  // reads every byte).
  static std::optional<ScaledPicture> cached(const QByteArray& bytes, QSize pixels);
  // `prepare` on the pictures' own threads; the future is watched on the UI
  // thread. Cancelling the future before its turn comes drops the decode (a
  // box gone, a page replaced): it then ends with no result.
  static QFuture<ScaledPicture> decode(QByteArray bytes, QSize pixels);

  // Called on the decoding thread before each decode (tests see where pictures
  // are decoded); none by default.
  static void setDecodeHook(std::function<void()> hook);
  // Waits until no decode runs (tests).
  static void waitForDecodes();
  // Empties the cache (tests).
  static void clearCache();
};

}  // namespace orders
