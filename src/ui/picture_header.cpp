#include "ui/picture_header.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace ui {
namespace {

using Kind = PictureHeader::Kind;

// The bytes, read with every offset checked against their end: a byte past
// it reads as 0.
class Bytes {
 public:
  explicit Bytes(QByteArrayView bytes)
      : _data(reinterpret_cast<const std::uint8_t*>(bytes.data())), _size(bytes.size()) {}
  qsizetype size() const { return _size; }
  bool has(qsizetype at, qsizetype count) const { return at >= 0 && count >= 0 && at <= _size && count <= _size - at; }
  std::uint32_t u8(qsizetype at) const { return has(at, 1) ? _data[at] : 0; }
  std::uint32_t be16(qsizetype at) const { return u8(at) << 8 | u8(at + 1); }
  std::uint32_t be32(qsizetype at) const { return be16(at) << 16 | be16(at + 2); }
  std::uint32_t le16(qsizetype at) const { return u8(at) | u8(at + 1) << 8; }
  std::uint32_t le32(qsizetype at) const { return le16(at) | le16(at + 2) << 16; }
  // The bytes at `at` are `what`.
  bool is(qsizetype at, QByteArrayView what) const {
    return has(at, what.size()) && QByteArrayView(_data + at, what.size()) == what;
  }
  bool startsWith(QByteArrayView prefix) const { return is(0, prefix); }
  qsizetype indexOf(QByteArrayView what, qsizetype from) const { return QByteArrayView(_data, _size).indexOf(what, from); }

 private:
  const std::uint8_t* _data;
  qsizetype _size;
};

qint64 ceilDiv(qint64 a, qint64 b) { return (a + b - 1) / b; }

qsizetype nextMarker(const Bytes& b, qsizetype at) {
  for (;;) {
    at = b.indexOf(QByteArrayView("\xff", 1), at);
    if (at < 0) return b.size();
    qsizetype next = at + 1;
    while (b.has(next, 1) && b.u8(next) == 0xff) ++next;
    if (!b.has(next, 1)) return b.size();
    const std::uint32_t byte = b.u8(next);
    if (byte != 0x00 && !(byte >= 0xd0 && byte <= 0xd7)) return next - 1;
    at = next + 1;
  }
}

PictureHeader readJpeg(const Bytes& b) {
  struct Component {
    int id = -1;
    int h = 1;
    int v = 1;
  };
  std::array<Component, 256> components;
  int count = 0;
  int width = 0;
  int height = 0;
  int hMax = 1;
  int vMax = 1;
  bool progressive = false;
  bool framed = false;
  int firstScanComponents = 0;
  qsizetype firstScanData = -1;  // where the first scan's coded data starts
  PictureHeader header;
  header.kind = Kind::Jpeg;
  // The blocks of one colour, as its decoder lays them out.
  const auto blocksOf = [&](const Component& k) {
    const qint64 across = ceilDiv(ceilDiv(qint64(width) * k.h, hMax), 8);
    const qint64 down = ceilDiv(ceilDiv(qint64(height) * k.v, vMax), 8);
    return across * down;
  };
  // Every marker up to the end: the frame's header tells the size, the
  // colours and their sampling; each scan's, the colours its data holds
  // (every block of each is walked once per scan, whatever its data).
  qsizetype at = 2;  // after the start marker
  for (;;) {
    at = nextMarker(b, at);
    if (!b.has(at, 1)) break;
    while (b.has(at, 1) && b.u8(at) == 0xff) ++at;  // fill bytes
    if (!b.has(at, 1)) break;
    const std::uint32_t marker = b.u8(at++);
    if (marker == 0xd9) break;                                           // the end
    if (marker == 0xd8) break;                                           // another start: its decoder stops
    if (marker == 0x01) continue;  // a marker without a length
    if (!b.has(at, 2)) break;
    const qsizetype length = b.be16(at);
    if (length < 2 || !b.has(at, length)) break;
    const qsizetype field = at + 2;
    at += length;
    const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (startOfFrame) {
      if (framed) break;  // a second frame: its decoder stops there
      framed = true;
      height = int(b.be16(field + 1));
      width = int(b.be16(field + 3));
      count = int(b.u8(field + 5));
      header.size = QSize(width, height);
      // Huffman-coded frames only (baseline, extended, progressive): the
      // ones cameras and editors write. Lossless, hierarchical and
      // arithmetic-coded frames are JPEGs all the same, not read here.
      if (marker >= 0xc9) {
        header.unread = "con codificación aritmética";
      } else if (marker == 0xc3 || marker == 0xc7) {
        header.unread = "sin pérdida";
      } else if (marker > 0xc2) {
        header.unread = "jerárquica";
      } else if (count != 1 && count != 3 && count != 4) {
        header.unread = "de un número de colores que no es 1, 3 ni 4";
      }
      if (header.unread) return header;
      for (int c = 0; c < count; ++c) {
        const std::uint32_t sampling = b.u8(field + 6 + 3 * c + 1);
        components[c] = {int(b.u8(field + 6 + 3 * c)), int(sampling >> 4), int(sampling & 0x0f)};
        if (components[c].h == 0 || components[c].v == 0 || components[c].h > 4 || components[c].v > 4) {
          header.unread = "con un muestreo de color no válido";
          return header;
        }
        hMax = std::max(hMax, components[c].h);
        vMax = std::max(vMax, components[c].v);
      }
      progressive = marker == 0xc2;
    } else if (marker == 0xda) {
      if (!framed || width == 0 || height == 0) return {};  // a height given after the first scan: not read here
      const int inScan = int(b.u8(field));
      qint64 blocks = 0;
      if (inScan == 1) {
        for (int c = 0; c < count; ++c) {
          if (components[c].id == int(b.u8(field + 1))) blocks = blocksOf(components[c]);
        }
      } else {
        // Interleaved: whole units of the largest sampling, each with every
        // colour's blocks.
        qint64 perUnit = 0;
        for (int s = 0; s < inScan; ++s) {
          for (int c = 0; c < count; ++c) {
            if (components[c].id == int(b.u8(field + 1 + 2 * s))) perUnit += components[c].h * components[c].v;
          }
        }
        blocks = ceilDiv(width, 8LL * hMax) * ceilDiv(height, 8LL * vMax) * perUnit;
      }
      header.scanBlocks += blocks;
      if (progressive && b.u8(field + 1 + 2 * inScan) == 0) header.meanBlocks += blocks;
      ++header.scans;
      if (header.scans == 1) {
        firstScanComponents = inScan;
        firstScanData = at;
      }
    }
  }
  if (!framed || header.scans == 0) return {};

  // The end marker after the first scan (stuffing keeps it out of the
  // coded data; a thumbnail's comes before the scan, another picture's
  // appended by a phone comes after this one's), and a bit at least for
  // every block of the fullest colour.
  const qsizetype end = b.indexOf(QByteArrayView("\xff\xd9", 2), firstScanData);
  const qint64 blocks = ceilDiv(width, 8) * ceilDiv(height, 8);
  header.whole = end >= 0 && qint64(end - firstScanData) * 8 >= blocks;
  header.jpegScans = progressive || firstScanComponents < count;
  header.progressive = progressive;
  header.jpegColours = count;
  if (!header.jpegScans) {
    // Read in one scan: its decoder reads no scan after the first.
    header.scans = 1;
    qint64 all = 0;
    for (int c = 0; c < count; ++c) all += blocksOf(components[c]);
    header.scanBlocks = std::min(header.scanBlocks, all);
  } else {
    // As libjpeg sizes its whole-picture coefficient arrays: each colour's
    // blocks, rounded up to its sampling, 64 coefficients of two bytes.
    for (int c = 0; c < count; ++c) {
      const Component& k = components[c];
      const qint64 across = ceilDiv(ceilDiv(qint64(width) * k.h, 8LL * hMax), k.h) * k.h;
      const qint64 down = ceilDiv(ceilDiv(qint64(height) * k.v, 8LL * vMax), k.v) * k.v;
      header.decoderBytes += across * down * 64 * 2;
    }
  }
  return header;
}

PictureHeader readPng(const Bytes& b) {
  // The header chunk first: the size, the bit depth and the colour type.
  constexpr qsizetype kHeader = 8;
  if (!b.has(kHeader, 8 + 13) || b.be32(kHeader) != 13 || !b.is(kHeader + 4, "IHDR")) return {};
  const std::uint32_t width = b.be32(kHeader + 8);
  const std::uint32_t height = b.be32(kHeader + 12);
  const std::uint32_t depth = b.u8(kHeader + 16);
  const std::uint32_t colourType = b.u8(kHeader + 17);
  int channels = 0;
  switch (colourType) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // colour
    case 3: channels = 1; break;  // palette
    case 4: channels = 2; break;  // grey and alpha
    case 6: channels = 4; break;  // colour and alpha
    default: return {};
  }
  if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) return {};
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return {};

  PictureHeader header;
  header.kind = Kind::Png;
  header.size = QSize(int(width), int(height));
  header.pngRows = depth == 8 && (colourType == 2 || colourType == 4 || colourType == 6) && b.u8(kHeader + 20) == 0;
  header.pngDeepRows = depth == 16 && b.u8(kHeader + 20) == 0;
  // The chunks up to the end chunk, adding up the compressed data.
  qint64 data = 0;
  bool ended = false;
  for (qsizetype at = kHeader; b.has(at, 12);) {
    const qint64 length = b.be32(at);
    if (length > 0x7fffffff || !b.has(at + 8, length + 4)) break;
    if (b.is(at + 4, "IDAT")) data += length;
    if (b.is(at + 4, "IEND")) {
      ended = true;
      break;
    }
    at += 12 + length;
  }
  // Each row is its filter byte and its samples; deflate codes a run of 258
  // bytes in two bits at best, so no compressed byte stands for more than
  // 1032 of them.
  const double rowBytes = 1 + std::ceil(double(width) * channels * depth / 8);
  header.whole = ended && double(data) * 1032 >= double(height) * rowBytes;
  return header;
}

PictureHeader readGif(const Bytes& b) {
  if (!b.has(0, 13)) return {};
  const QSize screen(int(b.le16(6)), int(b.le16(8)));
  if (screen.isEmpty()) return {};
  qsizetype at = 13;
  const auto colourTable = [](std::uint32_t flags) { return (flags & 0x80) ? qsizetype(3) << ((flags & 7) + 1) : 0; };
  at += colourTable(b.u8(10));
  // The data blocks that follow an extension or a frame, up to the empty
  // one, adding up their bytes; false when the bytes end before it.
  qint64 data = 0;
  const auto skipBlocks = [&b, &data](qsizetype& at) {
    while (b.has(at, 1)) {
      const qsizetype length = b.u8(at);
      ++at;
      if (length == 0) return true;
      if (!b.has(at, length)) return false;
      at += length;
      data += length;
    }
    return false;
  };
  PictureHeader header;
  header.kind = Kind::Gif;
  header.size = screen;
  // The extensions before the first frame, then the frame: its size and
  // whether all its data is there (the decoder reads the first frame only).
  while (b.has(at, 1)) {
    const std::uint32_t block = b.u8(at);
    if (block == 0x21) {
      at += 2;  // the extension's label
      if (!b.has(at, 0) || !skipBlocks(at)) return header;
    } else if (block == 0x2c) {
      if (!b.has(at, 10)) return header;
      header.frame = QSize(int(b.le16(at + 5)), int(b.le16(at + 7)));
      at += 10 + colourTable(b.u8(at + 9));
      if (!b.has(at, 1)) return header;
      ++at;  // the code size
      data = 0;
      // Its decoder makes the whole screen and the frame from the frame's
      // data: each code of it, of 3 bits at least, stands for at most 4096
      // pixels (its table's size), so the data carries at most 8 * 4096 / 3
      // pixels a byte. A screen larger than that is no picture the bytes
      // hold (a 35-byte GIF claiming a screen of 5792x5792 decoded to 128 MB).
      header.whole = !header.frame.isEmpty() && skipBlocks(at);
      const qint64 most = data * 8 * 4096 / 3;
      const qint64 frame = qint64(header.frame.width()) * header.frame.height();
      header.whole = header.whole && header.pixels() <= most && frame <= most;
      return header;
    } else {
      return {};  // the trailer before any frame, or no block at all
    }
  }
  return header;
}

PictureHeader readBmp(const Bytes& b) {
  if (!b.has(0, 14 + 12)) return {};
  const qint64 offset = b.le32(10);
  const std::uint32_t infoSize = b.le32(14);
  qint64 width = 0;
  qint64 height = 0;
  std::uint32_t bits = 0;
  std::uint32_t compression = 0;
  if (infoSize == 12) {
    width = b.le16(18);
    height = b.le16(20);
    bits = b.le16(24);
  } else if (infoSize >= 40 && b.has(14, 40)) {
    width = qint32(b.le32(18));
    height = qint32(b.le32(22));
    bits = b.le16(28);
    compression = b.le32(30);
  } else {
    return {};
  }
  height = height < 0 ? -height : height;  // rows from the top
  if (width <= 0 || height <= 0 || width > 0x7fffffff || height > 0x7fffffff) return {};
  // Uncompressed rows only (run-length coded ones cannot be told whole
  // before they are decoded): palettes of 1, 4 or 8 bits, or colours of
  // 16, 24 or 32 bits, with or without their masks.
  const bool masks = compression == 3 || compression == 6;
  if (compression != 0 && !masks) {
    PictureHeader header;
    header.kind = Kind::Bmp;
    header.size = QSize(int(width), int(height));
    header.unread = "comprimida";
    return header;
  }
  if (masks ? bits != 16 && bits != 32 : bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return {};
  }
  PictureHeader header;
  header.kind = Kind::Bmp;
  header.size = QSize(int(width), int(height));
  const double stride = std::ceil(double(width) * bits / 32) * 4;
  header.whole = double(offset) + stride * double(height) <= double(b.size());
  return header;
}

}  // namespace

qsizetype jpegNextMarker(QByteArrayView bytes, qsizetype at) { return nextMarker(Bytes(bytes), at); }

QByteArray PictureHeader::format() const {
  switch (kind) {
    case Kind::Jpeg: return QByteArrayLiteral("jpeg");
    case Kind::Png: return QByteArrayLiteral("png");
    case Kind::Gif: return QByteArrayLiteral("gif");
    case Kind::Bmp: return QByteArrayLiteral("bmp");
    case Kind::None: break;
  }
  return {};
}

PictureHeader PictureHeader::read(const QByteArray& bytes) {
  const Bytes b(bytes);
  if (b.startsWith(QByteArrayView("\xff\xd8\xff", 3))) return readJpeg(b);
  if (b.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8))) return readPng(b);
  if (b.startsWith("GIF87a") || b.startsWith("GIF89a")) return readGif(b);
  if (b.startsWith("BM")) return readBmp(b);
  return {};
}

}  // namespace ui
