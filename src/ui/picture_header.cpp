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
  explicit Bytes(const QByteArray& bytes)
      : _data(reinterpret_cast<const std::uint8_t*>(bytes.constData())), _size(bytes.size()) {}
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

PictureHeader readJpeg(const Bytes& b) {
  struct Component {
    int h = 1;
    int v = 1;
  };
  std::array<Component, 256> components;
  int count = 0;
  int width = 0;
  int height = 0;
  bool progressive = false;
  int scanComponents = 0;
  qsizetype at = 2;  // after the start marker
  // The markers up to the first scan: the frame's header tells the size,
  // the colours and their sampling; the scan's, how many colours it holds.
  for (;;) {
    if (!b.has(at, 1) || b.u8(at) != 0xff) return {};
    while (b.has(at, 1) && b.u8(at) == 0xff) ++at;  // fill bytes
    if (!b.has(at, 1)) return {};
    const std::uint32_t marker = b.u8(at++);
    if (marker == 0xd8 || marker == 0xd9 || marker == 0x00) return {};  // no picture before its end
    if ((marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) continue;  // markers without a length
    if (!b.has(at, 2)) return {};
    const qsizetype length = b.be16(at);
    if (length < 2 || !b.has(at, length)) return {};
    const qsizetype field = at + 2;
    const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (startOfFrame) {
      // Huffman-coded frames only (baseline, extended, progressive): the
      // ones cameras and editors write, and the ones whose data needs a bit
      // for each block. Lossless, hierarchical and arithmetic-coded frames
      // are refused.
      if (marker > 0xc2) return {};
      height = int(b.be16(field + 1));
      width = int(b.be16(field + 3));
      count = int(b.u8(field + 5));
      for (int c = 0; c < count; ++c) {
        const std::uint32_t sampling = b.u8(field + 6 + 3 * c + 1);
        components[c] = {int(sampling >> 4), int(sampling & 0x0f)};
        if (components[c].h == 0 || components[c].v == 0) return {};
      }
      progressive = marker == 0xc2;
    } else if (marker == 0xda) {
      scanComponents = int(b.u8(field));
      at += length;
      break;
    }
    at += length;
  }
  if (width == 0 || height == 0) return {};  // a height given after the first scan: not read here

  PictureHeader header;
  header.kind = Kind::Jpeg;
  header.size = QSize(width, height);
  // The end marker after the first scan (stuffing keeps it out of the
  // coded data; a thumbnail's comes before the scan, another picture's
  // appended by a phone comes after this one's), and a bit at least for
  // every block of the fullest colour.
  const qsizetype end = b.indexOf(QByteArrayView("\xff\xd9", 2), at);
  const qint64 blocks = ceilDiv(width, 8) * ceilDiv(height, 8);
  header.whole = end >= 0 && qint64(end - at) * 8 >= blocks;
  header.jpegScans = progressive || scanComponents < count;
  if (header.jpegScans) {
    int hMax = 1;
    int vMax = 1;
    for (int c = 0; c < count; ++c) {
      hMax = std::max(hMax, components[c].h);
      vMax = std::max(vMax, components[c].v);
    }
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
  // one; false when the bytes end before it.
  const auto skipBlocks = [&b](qsizetype& at) {
    while (b.has(at, 1)) {
      const qsizetype length = b.u8(at);
      ++at;
      if (length == 0) return true;
      if (!b.has(at, length)) return false;
      at += length;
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
      header.whole = !header.frame.isEmpty() && skipBlocks(at);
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
  if (compression != 0 && !masks) return {};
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
