#include "ui/jpeg_means.h"

#include "ui/picture_header.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace ui {
namespace {

qint64 ceilDiv(qint64 a, qint64 b) { return (a + b - 1) / b; }

// A Huffman table as the JPEG standard decodes it: per code length, the
// first and last codes and where their symbols start.
struct Huffman {
  bool set = false;
  std::array<int, 18> mincode{};
  std::array<int, 18> maxcode{};
  std::array<int, 18> first{};
  std::array<std::uint8_t, 256> symbols{};
};

// The coded data of a scan, bit by bit: a stuffed 0 after 0xff dropped; at a
// marker the data ends, and zeros follow (as in libjpeg).
class Bits {
 public:
  Bits(const QByteArray& bytes, qsizetype at)
      : _data(reinterpret_cast<const std::uint8_t*>(bytes.constData())), _size(bytes.size()), _at(at) {}

  int bit() {
    if (_count == 0) fill();
    --_count;
    return int(_byte >> _count) & 1;
  }
  int bits(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) value = value << 1 | bit();
    return value;
  }
  // A symbol of `table`; -1 for a code it does not have.
  int symbol(const Huffman& table) {
    int code = bit();
    for (int length = 1; length <= 16; ++length) {
      if (code <= table.maxcode[length]) return table.symbols[std::uint8_t(table.first[length] + code - table.mincode[length])];
      code = code << 1 | bit();
    }
    return -1;
  }
  // At a restart interval's end: the bits left dropped, and the restart
  // marker that should come next passed over; any other marker ends the
  // scan's data.
  void restart() {
    _count = 0;
    for (qsizetype at = _at;;) {
      while (at < _size && _data[at] != 0xff) ++at;
      qsizetype next = at + 1;
      while (next < _size && _data[next] == 0xff) ++next;
      if (next >= _size) {
        _at = _size;
        _marker = true;
        return;
      }
      if (_data[next] == 0x00) {  // a stuffed 0xff of the data
        at = next + 1;
        continue;
      }
      _marker = !(_data[next] >= 0xd0 && _data[next] <= 0xd7);
      _at = _marker ? at : next + 1;
      return;
    }
  }
  // Where the next marker is.
  qsizetype end() { return _marker ? _at : jpegNextMarker(QByteArrayView(_data, _size), _at); }

 private:
  void fill() {
    _byte = 0;
    _count = 8;
    if (_marker || _at >= _size) return;
    if (_data[_at] != 0xff) {
      _byte = _data[_at++];
      return;
    }
    qsizetype next = _at + 1;
    while (next < _size && _data[next] == 0xff) ++next;
    if (next < _size && _data[next] == 0x00) {
      _byte = 0xff;
      _at = next + 1;
    } else {
      _marker = true;
    }
  }

  const std::uint8_t* _data;
  qsizetype _size;
  qsizetype _at;
  std::uint32_t _byte = 0;
  int _count = 0;
  bool _marker = false;
};

struct Component {
  int id = -1;
  int h = 1;
  int v = 1;
  int table = 0;         // its quantisers'
  qint64 across = 0;     // its blocks each way, in whole units of the largest sampling
  qint64 down = 0;
  qint64 shownAcross = 0;  // the blocks that hold the picture
  qint64 shownDown = 0;
  std::vector<std::int16_t> means;  // each block's mean coefficient, row by row
};

int extend(int value, int size) { return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value; }

}  // namespace

QImage jpegMeans(const QByteArray& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  const qsizetype size = bytes.size();
  const auto be16 = [&](qsizetype at) { return at + 1 < size ? int(data[at]) << 8 | data[at + 1] : 0; };
  std::array<Huffman, 4> tables;
  std::array<int, 4> quantisers{1, 1, 1, 1};  // each table's first: the mean's
  std::vector<Component> components;
  int width = 0;
  int height = 0;
  int hMax = 1;
  int vMax = 1;
  int restartInterval = 0;
  bool rgb = false;  // Adobe's marker says the colours are not transformed
  qsizetype at = 2;
  for (;;) {
    at = jpegNextMarker(bytes, at);
    while (at < size && data[at] == 0xff) ++at;
    if (at >= size) break;
    const int marker = data[at++];
    if (marker == 0xd9 || marker == 0xd8) break;
    if (marker == 0x01) continue;
    const qsizetype length = be16(at);
    if (length < 2 || at + length > size) break;
    const qsizetype field = at + 2;
    const qsizetype fieldEnd = at + length;
    at = fieldEnd;
    if (marker == 0xdb) {  // quantisers: 64 of 8 or 16 bits each, the first the mean's
      for (qsizetype f = field; f < fieldEnd;) {
        const int precision = data[f] >> 4;
        const int id = data[f] & 3;
        if (f + 1 + 64 * (precision + 1) > fieldEnd) break;
        quantisers[id] = precision ? be16(f + 1) : data[f + 1];
        f += 1 + 64 * (precision + 1);
      }
    } else if (marker == 0xc4) {  // Huffman tables: the means' (class 0) are kept
      for (qsizetype f = field; f + 17 <= fieldEnd;) {
        const int kind = data[f] >> 4;
        const int id = data[f] & 3;
        int total = 0;
        for (int l = 1; l <= 16; ++l) total += data[f + l];
        if (total > 256 || f + 17 + total > fieldEnd) break;
        if (kind == 0) {
          Huffman& t = tables[id];
          t = Huffman{};
          t.set = true;
          int code = 0;
          int k = 0;
          for (int l = 1; l <= 16; ++l) {
            const int count = data[f + l];
            t.first[l] = k;
            t.mincode[l] = code;
            code += count;
            k += count;
            t.maxcode[l] = count ? code - 1 : -1;
            code <<= 1;
          }
          std::copy(data + f + 17, data + f + 17 + total, t.symbols.begin());
        }
        f += 17 + total;
      }
    } else if (marker == 0xdd) {
      restartInterval = be16(field);
    } else if (marker == 0xee && length >= 14 && QByteArrayView(data + field, 5) == QByteArrayView("Adobe")) {
      rgb = data[field + 11] == 0;
    } else if (marker == 0xc2) {
      if (!components.empty()) return {};
      height = be16(field + 1);
      width = be16(field + 3);
      const int count = field + 5 < size ? data[field + 5] : 0;
      if ((count != 1 && count != 3) || width == 0 || height == 0 || field + 6 + 3 * count > fieldEnd) return {};
      for (int c = 0; c < count; ++c) {
        Component k;
        k.id = data[field + 6 + 3 * c];
        k.h = data[field + 7 + 3 * c] >> 4;
        k.v = data[field + 7 + 3 * c] & 0x0f;
        k.table = data[field + 8 + 3 * c] & 3;
        if (k.h < 1 || k.h > 4 || k.v < 1 || k.v > 4) return {};
        hMax = std::max(hMax, k.h);
        vMax = std::max(vMax, k.v);
        components.push_back(k);
      }
      const qint64 unitsAcross = ceilDiv(width, 8LL * hMax);
      const qint64 unitsDown = ceilDiv(height, 8LL * vMax);
      for (Component& k : components) {
        k.across = unitsAcross * k.h;
        k.down = unitsDown * k.v;
        k.shownAcross = ceilDiv(qint64(width) * k.h, 8LL * hMax);
        k.shownDown = ceilDiv(qint64(height) * k.v, 8LL * vMax);
        k.means.assign(size_t(k.across * k.down), 0);
      }
    } else if (marker == 0xda) {
      if (components.empty()) return {};
      const int inScan = field < size ? data[field] : 0;
      if (inScan < 1 || inScan > 4 || field + 1 + 2 * inScan + 3 > fieldEnd) return {};
      std::vector<std::pair<Component*, int>> scanned;  // each colour and its table
      for (int s = 0; s < inScan; ++s) {
        const int id = data[field + 1 + 2 * s];
        const auto found = std::find_if(components.begin(), components.end(), [id](const Component& k) { return k.id == id; });
        if (found == components.end()) return {};
        scanned.emplace_back(&*found, data[field + 2 + 2 * s] >> 4 & 3);
      }
      const int start = data[field + 1 + 2 * inScan];
      const int high = data[field + 3 + 2 * inScan] >> 4;
      const int low = data[field + 3 + 2 * inScan] & 0x0f;
      if (start != 0 || low > 13) continue;  // the other coefficients' scans: skipped
      if (high == 0) {
        for (const auto& [k, table] : scanned) {
          if (!tables[table].set) return {};
        }
      }
      Bits bits(bytes, at);
      std::array<int, 4> previous{};
      // One block: its mean's difference from the colour's previous one
      // (a first scan), or one more bit of it (a refining scan).
      const auto block = [&](int s, qint64 x, qint64 y) {
        Component& k = *scanned[size_t(s)].first;
        std::int16_t& mean = k.means[size_t(y * k.across + x)];
        if (high != 0) {
          if (bits.bit()) mean = std::int16_t(mean | (1 << low));
          return true;
        }
        const int length = bits.symbol(tables[scanned[size_t(s)].second]);
        if (length < 0 || length > 15) return false;
        previous[size_t(s)] = std::clamp(previous[size_t(s)] + (length ? extend(bits.bits(length), length) : 0), -65536, 65536);
        mean = std::int16_t(std::clamp(previous[size_t(s)] * (1 << low), -32768, 32767));
        return true;
      };
      qint64 units = 0;
      const auto unitDone = [&] {
        if (restartInterval > 0 && ++units % restartInterval == 0) {
          bits.restart();
          previous = {};
        }
      };
      if (inScan == 1) {
        const Component& k = *scanned[0].first;
        for (qint64 y = 0; y < k.shownDown; ++y) {
          for (qint64 x = 0; x < k.shownAcross; ++x) {
            if (!block(0, x, y)) return {};
            unitDone();
          }
        }
      } else {
        const qint64 unitsAcross = ceilDiv(width, 8LL * hMax);
        const qint64 unitsDown = ceilDiv(height, 8LL * vMax);
        for (qint64 uy = 0; uy < unitsDown; ++uy) {
          for (qint64 ux = 0; ux < unitsAcross; ++ux) {
            for (int s = 0; s < inScan; ++s) {
              const Component& k = *scanned[size_t(s)].first;
              for (int by = 0; by < k.v; ++by) {
                for (int bx = 0; bx < k.h; ++bx) {
                  if (!block(s, ux * k.h + bx, uy * k.v + by)) return {};
                }
              }
            }
            unitDone();
          }
        }
      }
      at = bits.end();
    }
  }
  if (components.empty()) return {};

  // Each pixel of the eighth: its block's mean in each colour (a colour
  // sampled at half the size takes its block's for two pixels each way).
  QImage image(int(ceilDiv(width, 8)), int(ceilDiv(height, 8)), QImage::Format_RGB32);
  if (image.isNull()) return {};
  const auto value = [&](const Component& k, int x, int y) {
    const qint64 bx = std::min<qint64>(qint64(x) * k.h / hMax, k.across - 1);
    const qint64 by = std::min<qint64>(qint64(y) * k.v / vMax, k.down - 1);
    const int mean = k.means[size_t(by * k.across + bx)] * quantisers[size_t(k.table)];
    return std::clamp(128 + ((mean + 4) >> 3), 0, 255);
  };
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (components.size() == 1) {
        const int grey = value(components[0], x, y);
        line[x] = qRgb(grey, grey, grey);
      } else if (rgb) {
        line[x] = qRgb(value(components[0], x, y), value(components[1], x, y), value(components[2], x, y));
      } else {
        const double luma = value(components[0], x, y);
        const double blue = value(components[1], x, y) - 128.0;
        const double red = value(components[2], x, y) - 128.0;
        const auto channel = [](double v) { return std::clamp(int(v + 0.5), 0, 255); };
        line[x] = qRgb(channel(luma + 1.402 * red), channel(luma - 0.344136 * blue - 0.714136 * red),
                       channel(luma + 1.772 * blue));
      }
    }
  }
  return image;
}

}  // namespace ui
