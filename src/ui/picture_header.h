#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

namespace ui {

// What a picture's bytes say of themselves, read from their headers and
// chunk lengths before a single pixel is decoded: which of the four kinds a
// product's picture may be, its size, what its decoder will hold while it
// reads it, and whether the bytes can hold the picture they announce (a file
// cut short, or a header that claims far more pixels than its data can
// carry, is no picture to decode). Reading it never allocates more than the
// few bytes of its own fields, whatever the bytes hold.
struct PictureHeader {
  enum class Kind { None, Jpeg, Png, Gif, Bmp };

  Kind kind = Kind::None;
  QSize size;  // the picture's size (a GIF's: the screen it is drawn on)
  // A picture of a kind read here in a form that is not (an arithmetic-coded
  // JPEG, a BMP coded in runs): what that form is, in the log's words; null
  // for any other.
  const char* unread = nullptr;
  // The bytes hold the whole picture they announce: a JPEG has its end
  // marker after its first scan and at least one bit for every block of
  // 8x8 pixels (what Huffman coding needs at least); a PNG has its end chunk
  // and enough compressed data for its rows (deflate packs at most 1032
  // bytes into one); a GIF's first frame has all its data blocks; a BMP
  // (uncompressed only) has all its rows.
  bool whole = false;
  // A JPEG's scans, as its decoder reads them (one for a JPEG read in one
  // scan, whatever follows it), and the blocks of 8x8 they hold in all: its
  // decoder walks every block of each scan's colours, however few bytes the
  // scan has (a progressive JPEG's last scan repeated 20000 times is 1 MB
  // and minutes of work).
  int scans = 0;
  qint64 scanBlocks = 0;
  // A progressive JPEG (its scans each hold some coefficients of some
  // colours), and the blocks of its scans of the blocks' means (the first
  // coefficient), the only ones a picture at an eighth of its size needs.
  bool progressive = false;
  qint64 meanBlocks = 0;
  int jpegColours = 0;
  // A JPEG that is not read in one scan (progressive, or one scan per
  // colour): its decoder keeps the coefficients of the whole picture.
  bool jpegScans = false;
  // What the decoder holds besides the image it is asked to make: a JPEG's
  // coefficients when it is read in several scans (two bytes each, for every
  // block of every colour), else 0.
  qint64 decoderBytes = 0;
  // Another frame area a GIF's decoder may allocate (its first frame's).
  QSize frame;
  // A PNG whose decoder can scale its rows down as it reads them, never
  // holding the picture whole: 8-bit colour (with or without alpha, or grey
  // with alpha), not interlaced.
  bool pngRows = false;
  // A PNG of 16-bit samples, not interlaced, which pngDeepRows scales down
  // row by row as it inflates it (Qt's decoder makes it whole, 8 bytes a
  // pixel).
  bool pngDeepRows = false;

  // The format's name as QImageReader knows it ("jpeg", "png", "gif", "bmp").
  QByteArray format() const;
  qint64 pixels() const { return qint64(size.width()) * size.height(); }

  static PictureHeader read(const QByteArray& bytes);
};

// The next marker of a JPEG from `at` on, as libjpeg finds it after a
// marker's fields or a scan's coded data (whatever bytes come between, it
// skips): the index of its 0xff, followed by neither a stuffed 0, a fill
// byte nor a restart marker; the bytes' length when there is none.
qsizetype jpegNextMarker(QByteArrayView bytes, qsizetype at);

}  // namespace ui
