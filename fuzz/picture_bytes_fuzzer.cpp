// A product's picture, as the back end sends its bytes: decoded for a box of
// the screens' sizes, covered or contained. Whatever the bytes, the result is
// the box's pixels (covered), pixels inside the box (contained), or the
// placeholder, and the decode holds no more than one picture may.
#include "fuzz_input.h"

#include "support/heap_peak.h"
#include "ui/product_pictures.h"

#include <QtGlobal>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // the decoders' complaints
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Input input{data, size};
  // The first byte picks the box and the fit: a cart line's, a card's, the
  // order area's rows and detail, and boxes of one pixel or thin.
  static constexpr QSize kBoxes[] = {{160, 160}, {120, 240}, {56, 56}, {1200, 500}, {1, 1}, {3, 700}, {700, 3}, {80, 80}};
  const QSize box = kBoxes[input.pick() % std::size(kBoxes)];
  const ui::PictureFit fit = input.pick() & 0x80 ? ui::PictureFit::Contain : ui::PictureFit::Cover;
  const fuzz::Input picture = input.rest();
  const QByteArray bytes(reinterpret_cast<const char*>(picture.data), qsizetype(picture.size));

  const testsupport::HeapPeak heap;
  const ui::ScaledPicture scaled = ui::ProductPictures::scaled(bytes, box, fit);
  if (scaled.broken() != scaled.image.isNull()) __builtin_trap();
  if (!scaled.broken()) {
    const QSize shown = scaled.image.size();
    if (fit == ui::PictureFit::Cover ? shown != box
                                     : shown.width() > box.width() || shown.height() > box.height() || shown.isEmpty()) {
      __builtin_trap();
    }
  }
  // One picture's bound, and what is made besides: the decoder's image (at
  // most an eighth each way of the largest JPEG read in one scan, 16 MB)
  // and its rows, and a few boxes.
  const qint64 most = ui::ProductPictures::kDecodeBytes + 32LL * 1024 * 1024 + 8LL * box.width() * box.height() * 4;
  if (testsupport::HeapPeak::counts() && (heap.lost() || heap.peak() > most)) __builtin_trap();
  return 0;
}
