/*
 * Shrinks a 16-bit PNG while inflating it, so that the full picture is never in memory. The chunk
 * loop feeds each IDAT to one zlib stream, which fills a single row buffer; every full row goes to
 * take(), which undoes its filter and adds its samples to the sums of the output row it falls in.
 * When the next output row begins, flush() writes the means of the last one and clears the sums.
 * Rows must come in order, as each filter may need the row before it.
 */
#include "ui/png_deep_rows.h"

#include <QtEndian>

#if defined(VX_QT_ZLIB)
#include <QtZlib/zlib.h>  // Qt's own, where Qt brings it (the Windows build)
#elif defined(VX_SYSTEM_ZLIB)
#include <zlib.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ui {
namespace {

std::uint32_t be32(const QByteArray& bytes, qsizetype at) {
  return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

// A row's filter undone in place, from the row above (PNG's five filters).
bool unfilter(std::uint8_t* row, const std::uint8_t* above, qsizetype length, int filter, int step) {
  // `above` must already be unfiltered, and `step` is the bytes of one pixel, so row[i - step] is
  // the same byte of the pixel to the left. Sums wrap at 256, as the format wants: 200 + 100 gives
  // 44.
  switch (filter) {
    case 0: return true;
    case 1:
      for (qsizetype i = step; i < length; ++i) row[i] = std::uint8_t(row[i] + row[i - step]);
      return true;
    case 2:
      for (qsizetype i = 0; i < length; ++i) row[i] = std::uint8_t(row[i] + above[i]);
      return true;
    case 3:
      for (qsizetype i = 0; i < length; ++i) {
        const int left = i >= step ? row[i - step] : 0;
        row[i] = std::uint8_t(row[i] + ((left + above[i]) >> 1));
      }
      return true;
    case 4:
      for (qsizetype i = 0; i < length; ++i) {
        const int a = i >= step ? row[i - step] : 0;
        const int b = above[i];
        const int c = i >= step ? above[i - step] : 0;
        const int p = a + b - c;
        const int pa = std::abs(p - a);
        const int pb = std::abs(p - b);
        const int pc = std::abs(p - c);
        // The neighbour nearest to a + b - c, ties going to a, then b: for a = 10, b = 20, c = 12,
        // p is 18, the distances are 8, 2 and 6, and b is added.
        row[i] = std::uint8_t(row[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
      }
      return true;
    default: return false;
  }
}

}  // namespace

#if defined(VX_QT_ZLIB) || defined(VX_SYSTEM_ZLIB)
bool pngDeepRowsRead() { return true; }

QImage pngDeepRows(const QByteArray& bytes, QSize size) {
  // The signature's 8 bytes and the 25 of the IHDR chunk, which the fixed offsets below read from.
  if (bytes.size() < 33) return {};
  const qint64 width = be32(bytes, 16);
  const qint64 height = be32(bytes, 20);
  const int colourType = quint8(bytes[25]);
  const int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 0;
  // With a size no larger than the picture, every output pixel gets at least one source pixel and
  // no output row is skipped.
  if (channels == 0 || quint8(bytes[24]) != 16 || quint8(bytes[28]) != 0 || size.isEmpty() || size.width() > width ||
      size.height() > height) {
    return {};
  }
  const bool alpha = colourType == 4 || colourType == 6;
  QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return {};

  const int step = channels * 2;
  const qsizetype length = qsizetype(width) * step;
  // One byte more than the pixels: each row starts with its filter's number.
  std::vector<std::uint8_t> row(size_t(length) + 1);
  // Zeros, which is what the first row's filter takes as the row above.
  std::vector<std::uint8_t> above(size_t(length), 0);
  // The sums of the output row being made: each pixel's four samples (of 16
  // bits) and how many pixels it stands for so far.
  std::vector<std::uint64_t> sums(size_t(size.width()) * 4);
  std::vector<std::uint64_t> counts(size_t(size.width()));
  int rowOut = 0;
  const auto flush = [&] {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(rowOut));
    for (int x = 0; x < size.width(); ++x) {
      // The 257 brings 16 bits down to 8, as 65535 / 257 = 255: samples of 65535 and 0 give 65535
      // / 514 = 127.
      const std::uint64_t n = std::max<std::uint64_t>(1, counts[size_t(x)]) * 257;
      const std::uint64_t* s = &sums[size_t(x) * 4];
      line[x] = qRgba(int(s[0] / n), int(s[1] / n), int(s[2] / n), alpha ? int(s[3] / n) : 255);
    }
    std::fill(sums.begin(), sums.end(), 0);
    std::fill(counts.begin(), counts.end(), 0);
  };
  // One row whole: its filter undone and its pixels added to their output pixel's sums.
  qint64 y = 0;
  const auto take = [&] {
    if (!unfilter(row.data() + 1, above.data(), length, row[0], step)) return false;
    // Shrinking 10 rows to 4 sends rows 0-2 to 0, 3-4 to 1, 5-7 to 2 and 8-9 to 3.
    const int to = int(y * size.height() / height);
    if (to != rowOut) {
      // Before this row's samples are added, since they belong to the next output row.
      flush();
      rowOut = to;
    }
    const std::uint8_t* p = row.data() + 1;
    for (qint64 x = 0; x < width; ++x, p += step) {
      const size_t out = size_t(x * size.width() / width);
      const auto sample = [p](int i) { return std::uint64_t(p[2 * i]) << 8 | p[2 * i + 1]; };
      std::uint64_t* s = &sums[out * 4];
      if (channels <= 2) {
        const std::uint64_t grey = sample(0);
        s[0] += grey;
        s[1] += grey;
        s[2] += grey;
        s[3] += channels == 2 ? sample(1) : 0xffff;
      } else {
        s[0] += sample(0);
        s[1] += sample(1);
        s[2] += sample(2);
        s[3] += channels == 4 ? sample(3) : 0xffff;
      }
      ++counts[out];
    }
    // Kept unfiltered for the next row's filter.
    std::copy(row.begin() + 1, row.end(), above.begin());
    ++y;
    return true;
  };

  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return {};
  // Lives outside the chunk loop, because a row may begin in one IDAT and end in the next.
  qsizetype filled = 0;  // of the row
  bool ended = false;
  for (qsizetype at = 8; at + 12 <= bytes.size() && y < height && !ended;) {
    const qint64 chunk = be32(bytes, at);
    // A chunk running past the end stops the walk; the count of rows below then decides.
    if (chunk > bytes.size() - at - 12) break;
    if (QByteArrayView(bytes.constData() + at + 4, 4) == QByteArrayView("IDAT")) {
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData() + at + 8));
      stream.avail_in = uInt(chunk);
      while (stream.avail_in > 0 && y < height) {
        stream.next_out = row.data() + filled;
        stream.avail_out = uInt(qsizetype(row.size()) - filled);
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
          inflateEnd(&stream);
          return {};
        }
        filled = qsizetype(row.size()) - stream.avail_out;
        if (filled == qsizetype(row.size())) {
          if (!take()) {
            inflateEnd(&stream);
            return {};
          }
          filled = 0;
        }
        if (result == Z_STREAM_END) {
          ended = true;
          break;
        }
      }
    }
    at += 12 + chunk;
  }
  inflateEnd(&stream);
  // Data that ended early gives a null image, not a partly filled one.
  if (y < height) return {};
  // take() flushes only when a later output row begins, so the last one is still in the sums.
  flush();
  return image;
}
#else
// On false, ProductPictures::scaled leaves these pictures to QImageReader.
bool pngDeepRowsRead() { return false; }
QImage pngDeepRows(const QByteArray&, QSize) { return {}; }
#endif

}  // namespace ui
