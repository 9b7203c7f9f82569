// What one product's picture costs to show, shape by shape: thin both ways,
// huge, a header that lies about its size, cut short, no picture at all, and
// ordinary photos (camera JPEGs of 12 and 24 megapixels, one of them
// progressive, and PNGs). Each picture is decoded for a box that covers a
// cart line's 80-pixel square at a device pixel ratio of 2 (160x160;
// PICTURE_SHAPES_BOX=WxH for another), in a process of its own, so that what
// it adds to the resident memory at its peak is its own: the peak is started
// afresh (/proc/self/clear_refs) after the image plugins are loaded. The time
// is the process's CPU time, the median of up to five decodes (at most three
// seconds of them). The
// table is printed at the end. PICTURE_SHAPES_ONLY=<regular expression>
// measures the shapes whose names it matches.
#include "picture_bench.h"

#include "support/picture_shapes.h"
#include "ui/product_pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

QSize box() {
  const QList<QByteArray> parts = qgetenv("PICTURE_SHAPES_BOX").split('x');
  if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0) return {parts[0].toInt(), parts[1].toInt()};
  return {160, 160};
}

// What the decode gave: the picture's size, or the placeholder and why.
template <class Picture>
std::string outcome(const Picture& picture) {
  if constexpr (requires { picture.fault; }) {
    if (picture.broken()) {
      return "placeholder (" + picture.detail.toStdString() + ")";
    }
  } else {
    if (picture.broken) return "placeholder";
  }
  return "shown " + std::to_string(picture.image.width()) + "x" + std::to_string(picture.image.height());
}

// The child: one shape's bytes, measured.
int measure(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return 2;
  const QByteArray bytes = in.readAll();
  in.close();
  const QSize pixels = box();
  // The plugins loaded and their first use paid before the measure.
  for (const char* format : {"PNG", "JPG", "BMP"}) {
    ui::ProductPictures::scaled(testsupport::encoded(testsupport::bands(30, 20), format), pixels);
  }
  const double before = bench::residentMb();
  bench::resetPeak();
  double cpu = bench::cpuMs();
  const auto first = ui::ProductPictures::scaled(bytes, pixels);
  std::vector<double> ms{bench::cpuMs() - cpu};
  const double added = bench::peakMb() - before;
  QElapsedTimer total;
  total.start();
  while (ms.size() < 5 && total.elapsed() < 3000) {
    cpu = bench::cpuMs();
    ui::ProductPictures::scaled(bytes, pixels);
    ms.push_back(bench::cpuMs() - cpu);
  }
  std::printf("%.1f\t%.1f\t%s\n", added, bench::median(ms), outcome(first).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  QCoreApplication app(argc, argv);
  if (argc == 3 && QByteArray(argv[1]) == "--measure") return measure(QString::fromLocal8Bit(argv[2]));

  std::vector<testsupport::PictureShape> shapes = testsupport::pictureShapes();
  // Camera photos (with a sensor's grain, so that each has a camera photo's
  // length): 12 and 24 megapixels in one scan, 24 progressive, and PNGs.
  const QByteArray camera24 = bench::photo(1, 6000, 4000, "JPG", 6);
  shapes.push_back({"camera JPEG 4000x3000", bench::photo(2, 4000, 3000, "JPG", 6), true});
  shapes.push_back({"camera JPEG 6000x4000", camera24, true});
  shapes.push_back(
      {"progressive JPEG 6000x4000", testsupport::encoded(QImage::fromData(camera24), "JPG", 85, true), true});
  shapes.push_back({"photo PNG 4000x3000", bench::photo(3, 4000, 3000, "PNG"), true});
  shapes.push_back({"photo PNG 6000x4000", bench::photo(4, 6000, 4000, "PNG"), true});
  shapes.push_back({"16-bit photo PNG 4000x3000",
                    testsupport::encoded(QImage::fromData(bench::photo(5, 4000, 3000, "PNG"))
                                             .convertToFormat(QImage::Format_RGBX64),
                                         "PNG"),
                    true});
  // The hostile shapes: small files that cost far more than their length.
  shapes.push_back({"16-bit PNG 4000x4000", testsupport::encoded(testsupport::bands(4000, 4000, QImage::Format_RGBX64), "PNG"), true});
  shapes.push_back({"GIF of 5792x5792 with a frame of 1x1", testsupport::gif({5792, 5792}, {1, 1}), false});
  shapes.push_back({"baseline JPEG 16000x16000", testsupport::flatJpeg({16000, 16000}), false});
  QImage flat(6000, 4000, QImage::Format_RGB32);
  flat.fill(Qt::gray);
  const QByteArray flatProgressive = testsupport::encoded(flat, "JPG", -1, true);
  shapes.push_back({"progressive JPEG 6000x4000, last scan 100 times", testsupport::jpegScanRepeated(flatProgressive, true, 100), false});
  shapes.push_back({"progressive JPEG 6000x4000, last scan 2000 times", testsupport::jpegScanRepeated(flatProgressive, true, 2000), false});
  shapes.push_back({"progressive JPEG 6000x4000, last scan 20000 times", testsupport::jpegScanRepeated(flatProgressive, true, 20000), false});

  QTemporaryDir folder;
  const QSize pixels = box();
  std::printf("picture_shapes: each picture in a box of %dx%d, covered\n", pixels.width(), pixels.height());
  std::printf("| shape | bytes | memory added (MB) | CPU (ms) | result |\n|---|---:|---:|---:|---|\n");
  const QRegularExpression only(qEnvironmentVariable("PICTURE_SHAPES_ONLY"));
  int index = 0;
  for (const testsupport::PictureShape& shape : shapes) {
    if (!only.match(QLatin1String(shape.name)).hasMatch()) continue;
    const QString file = folder.filePath(QString::number(index++));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(shape.bytes) != shape.bytes.size()) return 2;
    out.close();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), file});
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split('\t');
    if (child.exitStatus() != QProcess::NormalExit || fields.size() != 3) {
      std::printf("| %s | %lld | - | - | the process ended (%s) |\n", shape.name, qint64(shape.bytes.size()),
                  child.exitStatus() == QProcess::NormalExit ? "no figures" : "crashed or killed");
      continue;
    }
    std::printf("| %s | %lld | %s | %s | %s |\n", shape.name, qint64(shape.bytes.size()), fields[0].constData(),
                fields[1].constData(), fields[2].constData());
  }
  return 0;
}
