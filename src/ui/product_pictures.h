#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace ui {

// How a picture takes its box: cut to cover it whole, or whole inside it.
enum class PictureFit { Cover, Contain };

// Why a picture's box shows its placeholder in place of the picture.
enum class PictureFault {
  None,
  Unreadable,  // the bytes are no picture of the kinds read here, or their decoder failed
  Incomplete,  // the file is cut short, or its header claims more pixels than its data carries
  TooLarge,    // decoding it would cost more than any one picture may
};

// A product's picture as a box shows it, decoded and scaled: to cover the
// box's pixels and cut to them, or to fit inside them (aspect ratio kept).
// Only this is kept, never the picture at its full size (a camera's photo of
// 12 megapixels takes 46 MB decoded).
struct ScaledPicture {
  QImage image;  // the box's pixels (covered), or those inside it (contained); null when not shown
  PictureFault fault = PictureFault::None;
  QString detail;  // for the log: the picture and why it is not shown

  // The placeholder shows in its place.
  bool broken() const { return fault != PictureFault::None; }
  bool operator==(const ScaledPicture&) const = default;
};

// Decoding and scaling of the products' pictures (the till's and the order
// area's), which never runs on the UI thread (QImage only: a QPixmap is made
// from the result on the UI thread), and the small cache of what was
// decoded, keyed by a digest of every byte of the picture, the size shown and
// the fit, so that a page built again (a list read again, the order screen's
// lines after a line is added or removed) decodes nothing again, and two
// pictures that differ anywhere are never taken for each other.
//
// Pictures come from the back end, so what one may cost is bounded before
// it is decoded, from what its own bytes say (PictureHeader), and only the
// part of it that covers its box is decoded: a JPEG's part straight at up to
// an eighth of its size (its decoder makes at most twice the box each way,
// or an eighth of the part), a progressive JPEG shown at an eighth or less
// from its scans of block means alone (jpegMeans); a PNG of 8 or 16-bit
// colour scaled row by row as it is read, to cover the box; any other
// picture decoded whole and cut before it is scaled. The work is bounded
// too (a JPEG's scans counted, with the blocks each walks), and a decode
// still running after kDecodeCpu is cut off. Nothing is ever scaled up to cover the box before it is cut
// (a thin picture's middle pixel becomes the box). A picture beyond the
// bounds, cut short, claiming more pixels than its bytes hold, or no picture
// at all shows the placeholder, most of them without a pixel decoded.
class ProductPictures {
 public:
  // What one picture may hold while it is decoded, in bytes: for a format
  // that is decoded whole (GIF, BMP, and a PNG of a palette, of grey, of
  // 16-bit colour or interlaced: their decoders cannot read a part or a
  // fraction of a picture), the picture decoded and, for a format the
  // scaler does not take as it is (a palette, grey), the picture converted
  // to 32 bits; for a JPEG stored in several scans that libjpeg decodes, the
  // coefficients of the whole picture that it keeps (a progressive JPEG of
  // 24 megapixels keeps 69 MB with its colour sampled 4:2:0, 92 MB 4:2:2:
  // such a picture shown at an eighth of its size or less is read from its
  // scans of block means alone, which hold two bytes a block). A camera's
  // photo of 12 megapixels saved as an 8-bit PNG decodes to 46 MB; a PNG of
  // 24 megapixels, of 8-bit colour, is scaled as its rows are read. The
  // pictures' two threads may each hold this at once. QImageReader's
  // allocation limit (static, one for every reader of the program; 128 MB
  // in this Qt, 256 MB from Qt 6.5) bounds only the image a decoder
  // allocates: not libjpeg's coefficients nor its rows, nor what is made of
  // the image after it is read, which is where a thin picture's gigabytes
  // were made. Every bound here is checked before it applies.
  static constexpr qint64 kDecodeBytes = 64LL * 1024 * 1024;
  // The blocks of 8x8 pixels that libjpeg may walk for one JPEG, over all
  // its scans: a JPEG read in one scan walks each block once; a progressive
  // one, each block of a scan's colours once per scan, however few bytes the
  // scan holds (a scan repeated 100 times over a 24-megapixel picture made
  // 1.5 s of work from 145 KB). A camera's 24-megapixel photo is 560 000
  // blocks (colour sampled 4:2:0), read in one scan or, progressive, in ten
  // scans over 3 million blocks; a phone's of 200 megapixels (16320x12240)
  // is 4.7 million blocks in one scan.
  static constexpr qint64 kScanBlocks = 6'000'000;
  // The CPU time a decode may take (its own thread's): the bytes are cut off
  // beyond it and the placeholder shows. The bounds above keep every picture
  // to well under a second on a till's computer; this ends what they did not
  // foresee, so that no picture holds one of the pictures' two threads for
  // long and the pictures queued behind it wait little.
  static constexpr std::chrono::milliseconds kDecodeCpu{2000};
  // The pixels of a PNG whose decoder scales its rows down as it reads them
  // (8-bit colour, not interlaced: what cameras' and editors' photos are
  // saved as): it holds a few rows and the scaled picture, but inflates and
  // sums every pixel, several times slower than a JPEG's scaled decode (a
  // PNG of 24 megapixels takes a second or so). 64 megapixels (8000x8000)
  // keep it to a few seconds on the pictures' own threads.
  static constexpr qint64 kRowPixels = 8192LL * 8192;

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

  // The CPU time a decode may take from now on (tests); kDecodeCpu by default.
  static void setDecodeCpu(std::chrono::nanoseconds cpu);
  // Called on the decoding thread before each decode (tests see where pictures
  // are decoded); none by default.
  static void setDecodeHook(std::function<void()> hook);
  // Waits until no decode runs (tests, benchmarks).
  static void waitForDecodes();
  // Empties the cache (tests, benchmarks).
  static void clearCache();

  // Logs, once for each product in the run, why the picture of `product`
  // (its code) is not shown. Nothing for a picture shown.
  static void reportFault(const QString& product, const ScaledPicture& picture);
};

}  // namespace ui
