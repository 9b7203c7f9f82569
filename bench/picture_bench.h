#pragma once

// What the benchmarks of the products' pictures share: photo-like pictures,
// the process's resident memory and its peak, and the figures' small helpers.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace bench {

// A photo-like picture of `width` by `height`: gradients and a disc,
// different for each `i`, so that no two products share a picture. `grain`
// adds a camera's sensor noise of that many levels, which gives a JPEG the
// length of a camera's photo (a smooth picture compresses to a fraction of
// it). A JPEG at the quality a camera or the back office writes; a PNG at
// the encoder's usual compression.
inline QByteArray photo(int i, int width, int height, const char* format, int grain = 0) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, width, height);
  sky.setColorAt(0, QColor::fromHsv((i * 37) % 360, 120, 230));
  sky.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 90));
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor::fromHsv((i * 53) % 360, 220, 250));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPoint(width / 2, height / 2), width / 3, height / 4);
  painter.end();
  if (grain > 0) {
    // A table of noise walked at a different pace on each line: random
    // enough for the encoder, and quick to lay over 12 million pixels.
    std::vector<int> noise(1 << 16);
    QRandomGenerator random(quint32(i + 1));
    for (int& d : noise) d = int(random.bounded(2 * grain + 1)) - grain;
    for (int y = 0; y < height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      const size_t start = size_t(y) * 7919u;
      for (int x = 0; x < width; ++x) {
        const int d = noise[(start + size_t(x) * 31u) & 0xffffu];
        const QRgb p = line[x];
        line[x] = qRgb(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255), std::clamp(qBlue(p) + d, 0, 255));
      }
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, QByteArray(format) == "JPG" ? 85 : -1);
  return bytes;
}

// A line of /proc/self/status ("VmRSS:", "VmHWM:"), in MB.
inline double statusMb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return 0;
}

// The process's resident memory, in MB.
inline double residentMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Starts the resident peak afresh at the resident memory now.
inline void resetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}
// The resident peak since `resetPeak`, in MB.
inline double peakMb() { return statusMb("VmHWM:"); }

// The process's CPU time, in ms (a decode runs on the calling thread).
inline double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}
inline double largest(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}
inline const char* verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace bench
