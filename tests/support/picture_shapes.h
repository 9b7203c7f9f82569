#pragma once

// The shapes a product's picture may come in from the back end: ordinary
// photos, thin and huge ones, and bytes that lie about their size, are cut
// short or are no picture at all. Shared by the pictures' tests and
// bench/picture_shapes.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSize>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace testsupport {

// Three bands, red, green and blue, along the picture's longer side: a box
// cut from its middle shows green, and a box that takes the whole of its
// longer side shows red and blue at its two ends.
inline QImage bands(int width, int height, QImage::Format format = QImage::Format_RGB32) {
  QImage image(width, height, format);
  QPainter painter(&image);
  if (width >= height) {
    painter.fillRect(0, 0, width / 3, height, Qt::red);
    painter.fillRect(width / 3, 0, width - 2 * (width / 3), height, Qt::green);
    painter.fillRect(width - width / 3, 0, width / 3, height, Qt::blue);
  } else {
    painter.fillRect(0, 0, width, height / 3, Qt::red);
    painter.fillRect(0, height / 3, width, height - 2 * (height / 3), Qt::green);
    painter.fillRect(0, height - height / 3, width, height / 3, Qt::blue);
  }
  return image;
}

// Grey noise of `width` by `height`: as long compressed as uncompressed, so
// that a PNG of it has many data chunks.
inline QImage noise(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  quint32 state = 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int v = int(state >> 24);
      image.setPixel(x, y, qRgb(v, v, v));
    }
  }
  return image;
}

// `image` in `format` ("PNG", "JPG", "BMP"), at the writer's usual quality
// (a JPEG's 75, a PNG's usual compression) or `quality`; a JPEG in one scan
// or progressive.
inline QByteArray encoded(const QImage& image, const char* format, int quality = -1, bool progressive = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  writer.setProgressiveScanWrite(progressive);
  writer.write(image);
  return bytes;
}

// The CRC of a PNG chunk (its type and data).
inline quint32 pngCrc(const char* data, qsizetype size) {
  quint32 crc = 0xffffffffu;
  for (qsizetype i = 0; i < size; ++i) {
    crc ^= quint8(data[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG whose header chunk claims `size`, its CRC made right, so that a
// decoder believes it.
inline QByteArray pngClaiming(QByteArray png, QSize size) {
  qToBigEndian<quint32>(quint32(size.width()), png.data() + 16);
  qToBigEndian<quint32>(quint32(size.height()), png.data() + 20);
  qToBigEndian<quint32>(pngCrc(png.constData() + 12, 4 + 13), png.data() + 29);
  return png;
}

// Where a JPEG's frame header starts (its marker), or -1.
inline qsizetype jpegFrame(const QByteArray& jpeg) {
  for (qsizetype at = 2; at + 12 < jpeg.size();) {
    const quint8 marker = quint8(jpeg[at + 1]);
    if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2) return at;
    at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
  }
  return -1;
}

// A JPEG whose frame header claims `size`.
inline QByteArray jpegClaiming(QByteArray jpeg, QSize size) {
  const qsizetype at = jpegFrame(jpeg);
  qToBigEndian<quint16>(quint16(size.height()), jpeg.data() + at + 5);
  qToBigEndian<quint16>(quint16(size.width()), jpeg.data() + at + 7);
  return jpeg;
}

// A JPEG whose frame header's byte `offset` (from its marker) is `value`:
// 1 the marker's kind, 9 the number of colours, 11 the first colour's sampling.
inline QByteArray jpegFramePatched(QByteArray jpeg, int offset, quint8 value) {
  jpeg[jpegFrame(jpeg) + offset] = char(value);
  return jpeg;
}

// A GIF of two colours whose screen is `screen` and whose first frame is
// `frame`, its pixels green in the middle third of its width and red
// elsewhere; only the
// first `coded` of them when that is given (the decoder leaves the rest).
inline QByteArray gif(QSize screen, QSize frame, qint64 coded = -1) {
  QByteArray b("GIF89a");
  const auto u16 = [&b](int v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
  };
  u16(screen.width());
  u16(screen.height());
  b.append("\x80\x00\x00\xff\x00\x00\x00\xff\x00", 9);  // a table of two colours: red, green
  b.append(',');
  u16(0);
  u16(0);
  u16(frame.width());
  u16(frame.height());
  b.append('\0');
  b.append('\2');  // codes of three bits: 4 clears the table, 5 ends
  QByteArray data;
  quint32 bits = 0;
  int count = 0;
  const auto put = [&](quint32 code) {
    bits |= code << count;
    for (count += 3; count >= 8; count -= 8, bits >>= 8) data.append(char(bits & 0xff));
  };
  // Every pixel a code of its own, the table cleared before it grows.
  const qint64 pixels = coded >= 0 ? coded : qint64(frame.width()) * frame.height();
  for (qint64 i = 0; i < pixels; ++i) {
    if (i % 2 == 0) put(4);
    const int x = int(i % frame.width());
    put(x >= frame.width() / 3 && x < frame.width() - frame.width() / 3 ? 1 : 0);
  }
  put(5);
  if (count > 0) data.append(char(bits & 0xff));
  for (qsizetype i = 0; i < data.size(); i += 255) {
    const qsizetype length = std::min<qsizetype>(255, data.size() - i);
    b.append(char(length));
    b.append(data.mid(i, length));
  }
  b.append('\0');
  b.append(';');
  return b;
}

// A BMP of 8-bit colours coded in runs (each row one run of one colour),
// `width` by `height`.
inline QByteArray runsBmp(int width, int height) {
  QByteArray rows;
  for (int y = 0; y < height; ++y) rows.append(char(width)).append('\1').append('\0').append('\0');
  rows.append('\0').append('\1');
  QByteArray b(14 + 40 + 8, '\0');
  b[0] = 'B';
  b[1] = 'M';
  qToLittleEndian<quint32>(quint32(b.size() + rows.size()), b.data() + 2);
  qToLittleEndian<quint32>(quint32(b.size()), b.data() + 10);
  qToLittleEndian<quint32>(40, b.data() + 14);
  qToLittleEndian<qint32>(width, b.data() + 18);
  qToLittleEndian<qint32>(height, b.data() + 22);
  qToLittleEndian<quint16>(1, b.data() + 26);
  qToLittleEndian<quint16>(8, b.data() + 28);
  qToLittleEndian<quint32>(1, b.data() + 30);  // runs of 8 bits
  qToLittleEndian<quint32>(2, b.data() + 46);  // two colours
  b[54 + 4 + 1] = char(0xff);                  // the second: green
  return b + rows;
}

// A progressive JPEG whose last scan (from its scan header to its end
// marker), or its first (to the next scan's header), comes `times` more
// times: a small file whose decoder walks every block of the scan's colours
// once for each copy.
inline QByteArray jpegScanRepeated(const QByteArray& jpeg, bool last, int times) {
  const QByteArrayView scanMarker("\xff\xda", 2);
  const qsizetype scan = last ? jpeg.lastIndexOf(scanMarker) : jpeg.indexOf(scanMarker);
  const qsizetype end = last ? jpeg.lastIndexOf(QByteArrayView("\xff\xd9", 2)) : jpeg.indexOf(scanMarker, scan + 2);
  const QByteArray copy = jpeg.mid(scan, end - scan);
  QByteArray out = jpeg.first(end);
  out.reserve(jpeg.size() + copy.size() * times);
  for (int i = 0; i < times; ++i) out += copy;
  return out + jpeg.mid(end);
}

// A JPEG with a stray byte before its first scan's header: libjpeg skips it
// (with a warning) and reads on.
inline QByteArray jpegStrayByte(QByteArray jpeg) {
  return jpeg.insert(jpeg.indexOf(QByteArrayView("\xff\xda", 2)), 'x');
}

// A flat grey baseline JPEG of `size` (colour sampled 4:2:0) made without a
// picture in memory: tables of one code each, so that every block is two
// bits (no change of its mean, then its end). A huge picture in little
// memory and a few megabytes.
inline QByteArray flatJpeg(QSize size) {
  QByteArray b("\xff\xd8", 2);
  const auto u16 = [&b](int v) {
    b.append(char((v >> 8) & 0xff));
    b.append(char(v & 0xff));
  };
  b.append("\xff\xdb", 2);  // one table of quantisers, all 1
  u16(2 + 65);
  b.append('\0');
  b.append(QByteArray(64, '\1'));
  b.append("\xff\xc0", 2);  // the frame: 8 bits, three colours, 4:2:0
  u16(8 + 3 * 3);
  b.append('\x08');
  u16(size.height());
  u16(size.width());
  b.append('\x03');
  b.append("\x01\x22\x00\x02\x11\x00\x03\x11\x00", 9);
  for (const char table : {'\x00', '\x10'}) {  // the DC and AC tables: one code of one bit, symbol 0
    b.append("\xff\xc4", 2);
    u16(2 + 1 + 16 + 1);
    b.append(table);
    b.append('\1');
    b.append(QByteArray(15, '\0'));
    b.append('\0');
  }
  b.append("\xff\xda", 2);
  u16(6 + 2 * 3);
  b.append('\x03');
  b.append("\x01\x00\x02\x00\x03\x00", 6);
  b.append("\x00\x3f\x00", 3);
  const qint64 mcus = qint64((size.width() + 15) / 16) * ((size.height() + 15) / 16);
  b.append(QByteArray(qsizetype((mcus * 6 * 2 + 7) / 8), '\0'));
  b.append("\xff\xd9", 2);
  return b;
}

struct PictureShape {
  const char* name;
  QByteArray bytes;
  bool shown;  // the picture is shown (else the placeholder)
};

// The shapes, each in its own bytes. The ordinary photos are bands (a box
// cut from their middle shows green).
inline std::vector<PictureShape> pictureShapes() {
  // 20000 by 20000 pixels of one bit: a few tens of kilobytes.
  QImage huge(20000, 20000, QImage::Format_Mono);
  huge.fill(1);
  const QByteArray smallPng = encoded(bands(60, 40), "PNG");
  const QByteArray smallJpeg = encoded(bands(60, 40), "JPG");
  const QByteArray photoJpeg = encoded(bands(1200, 900), "JPG");
  const QByteArray photoPng = encoded(bands(1200, 900), "PNG");
  const QByteArray progressive = encoded(bands(1200, 900), "JPG", -1, true);
  const QByteArray photoGif = gif({120, 90}, {120, 90});
  const QByteArray photoBmp = encoded(bands(120, 90), "BMP");
  const QByteArray palettePng = encoded(bands(60, 40).convertToFormat(QImage::Format_Indexed8), "PNG");
  // Cut after its first data chunks: as many bytes as its pixels need.
  const QByteArray noisePng = encoded(noise(600, 400), "PNG");
  return {
      {"thin PNG 30000x1", encoded(bands(30000, 1), "PNG"), true},
      {"thin PNG 1x30000", encoded(bands(1, 30000), "PNG"), true},
      {"thin PNG 65000x1", encoded(bands(65000, 1), "PNG"), true},
      {"thin JPEG 20000x8", encoded(bands(20000, 8), "JPG"), true},
      {"huge PNG 20000x20000", encoded(huge, "PNG"), false},
      {"PNG claiming 60000x60000", pngClaiming(smallPng, {60000, 60000}), false},
      {"PNG claiming 6000x4000", pngClaiming(smallPng, {6000, 4000}), false},
      {"JPEG claiming 6000x4000", jpegClaiming(smallJpeg, {6000, 4000}), false},
      {"JPEG claiming 65000x65000", jpegClaiming(smallJpeg, {65000, 65000}), false},
      {"truncated JPEG 1200x900", photoJpeg.first(photoJpeg.size() / 2), false},
      {"truncated PNG 600x400", noisePng.first(noisePng.size() / 2), false},
      {"not a picture", QByteArrayLiteral("no es una imagen, es un texto que llegó en su lugar"), false},
      {"photo JPEG 1200x900", photoJpeg, true},
      {"photo PNG 1200x900", photoPng, true},
      {"progressive JPEG 1200x900", progressive, true},
      {"progressive JPEG claiming 8000x8000", jpegClaiming(progressive, {8000, 8000}), false},
      {"progressive JPEG sampled 0x0", jpegFramePatched(progressive, 11, 0x00), false},
      {"JPEG of five colours", jpegFramePatched(smallJpeg, 9, 5), false},
      {"arithmetic-coded JPEG", jpegFramePatched(smallJpeg, 1, 0xc9), false},
      {"PNG claiming 9000x9000", pngClaiming(smallPng, {9000, 9000}), false},
      {"palette PNG 60x40", palettePng, true},
      {"palette PNG claiming 8000x8000", pngClaiming(palettePng, {8000, 8000}), false},
      {"16-bit PNG 1200x900", encoded(bands(1200, 900, QImage::Format_RGBA64), "PNG"), true},
      {"GIF 120x90", photoGif, true},
      {"truncated GIF 120x90", photoGif.first(photoGif.size() / 2), false},
      {"GIF claiming 60000x60000", gif({60000, 60000}, {12, 9}), false},
      {"GIF frame of 60000x600 on 120x90", gif({120, 90}, {60000, 600}, 120 * 90), false},
      {"GIF of an empty screen", gif({0, 0}, {120, 90}), false},
      {"BMP 120x90", photoBmp, true},
      {"truncated BMP 120x90", photoBmp.first(photoBmp.size() / 2), false},
      {"run-length BMP 120x90", runsBmp(120, 90), false},
      {"XPM 120x90", encoded(bands(120, 90), "XPM"), false},
      {"thin PNG 1000000x33", encoded(bands(1000000, 33, QImage::Format_RGB888), "PNG"), false},
      {"GIF of 4000x4000 with a frame of 1x1", gif({4000, 4000}, {1, 1}), false},
      {"progressive JPEG 1200x900, last scan 2000 times", jpegScanRepeated(progressive, true, 2000), true},
      {"progressive JPEG 1200x900, first scan 2000 times", jpegScanRepeated(progressive, false, 2000), false},
      {"progressive JPEG 1200x900, a stray byte, first scan 2000 times",
       jpegStrayByte(jpegScanRepeated(progressive, false, 2000)), false},
  };
}

}  // namespace testsupport
