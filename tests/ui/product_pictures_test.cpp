// What one product's picture may cost: only the part that covers its box is
// decoded, nothing made of it is larger than about the box, and a picture
// beyond the bounds, cut short, lying about its size or no picture at all
// ends in the placeholder, its product logged once.
#include "ui/picture_view.h"
#include "ui/product_pictures.h"

#include "platform/log.h"
#include "support/heap_peak.h"
#include "support/picture_shapes.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using testsupport::HeapPeak;
using ui::PictureFault;
using ui::PictureFit;
using ui::ProductPictures;
using ui::ScaledPicture;

constexpr double kMb = 1024.0 * 1024.0;

bool near(QRgb pixel, QColor expected) {
  const QColor c = QColor::fromRgb(pixel);
  return std::abs(c.red() - expected.red()) < 48 && std::abs(c.green() - expected.green()) < 48 &&
         std::abs(c.blue() - expected.blue()) < 48;
}

// One decode, and the most the heap held meanwhile (where it is counted).
struct Decode {
  ScaledPicture picture;
  double peakMb = 0;
};
Decode decode(const QByteArray& bytes, QSize box, PictureFit fit) {
  const HeapPeak heap;
  Decode d{ProductPictures::scaled(bytes, box, fit)};
  EXPECT_FALSE(heap.lost());
  d.peakMb = double(heap.peak()) / kMb;
  return d;
}

class ProductPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProductPictures::clearCache();
    // The image plugins loaded (they stay), so that no shape pays for them.
    for (const char* format : {"PNG", "JPG", "BMP"}) {
      ProductPictures::scaled(testsupport::encoded(testsupport::bands(30, 20), format), {16, 16});
    }
  }
  void TearDown() override {
    ProductPictures::waitForDecodes();
    ProductPictures::clearCache();
  }
};

TEST_F(ProductPicturesTest, EachShapeCostsAboutItsBoxAndShowsOrEndsInThePlaceholder) {
  // What each shape may add to the heap while it is decoded for a cart
  // line's box at a device pixel ratio of 2, covered and contained: the
  // box's pixels a few times over and the decoder's rows (as wide as the
  // picture); a progressive JPEG's coefficients; a picture that can only be
  // decoded whole, its pixels. A picture not shown, next to nothing: it is
  // refused from its header, before a pixel is decoded.
  struct Expected {
    PictureFault fault;
    double mostMb;
  };
  const std::map<std::string, Expected> expected = {
      {"thin PNG 30000x1", {PictureFault::None, 1}},
      {"thin PNG 1x30000", {PictureFault::None, 1}},
      {"thin PNG 65000x1", {PictureFault::None, 1.5}},
      {"thin JPEG 20000x8", {PictureFault::None, 2}},
      {"huge PNG 20000x20000", {PictureFault::TooLarge, 0.1}},
      {"PNG claiming 60000x60000", {PictureFault::TooLarge, 0.1}},
      {"PNG claiming 6000x4000", {PictureFault::Incomplete, 0.1}},
      {"JPEG claiming 6000x4000", {PictureFault::Incomplete, 0.1}},
      {"JPEG claiming 65000x65000", {PictureFault::TooLarge, 0.1}},
      {"truncated JPEG 1200x900", {PictureFault::Incomplete, 0.1}},
      {"truncated PNG 600x400", {PictureFault::Incomplete, 0.1}},
      {"not a picture", {PictureFault::Unreadable, 0.1}},
      {"photo JPEG 1200x900", {PictureFault::None, 0.5}},
      {"photo PNG 1200x900", {PictureFault::None, 1}},
      {"progressive JPEG 1200x900", {PictureFault::None, 1200 * 900 * 3 / kMb + 1}},  // coefficients, 4:2:0
      {"progressive JPEG claiming 8000x8000", {PictureFault::TooLarge, 0.1}},
      {"progressive JPEG sampled 0x0", {PictureFault::Unreadable, 0.1}},
      {"JPEG of five colours", {PictureFault::Unreadable, 0.1}},
      {"arithmetic-coded JPEG", {PictureFault::Unreadable, 0.1}},
      {"PNG claiming 9000x9000", {PictureFault::TooLarge, 0.1}},
      {"palette PNG 60x40", {PictureFault::None, 1}},
      {"palette PNG claiming 8000x8000", {PictureFault::TooLarge, 0.1}},
      {"16-bit PNG 1200x900", {PictureFault::None, 1200 * 900 * 8 / kMb + 1}},  // decoded whole
      {"GIF 120x90", {PictureFault::None, 1}},
      {"truncated GIF 120x90", {PictureFault::Incomplete, 0.1}},
      {"GIF claiming 60000x60000", {PictureFault::TooLarge, 0.1}},
      {"GIF frame of 60000x600 on 120x90", {PictureFault::TooLarge, 0.1}},
      {"GIF of an empty screen", {PictureFault::Unreadable, 0.1}},
      {"BMP 120x90", {PictureFault::None, 1}},
      {"truncated BMP 120x90", {PictureFault::Incomplete, 0.1}},
      {"run-length BMP 120x90", {PictureFault::Unreadable, 0.1}},
      {"XPM 120x90", {PictureFault::Unreadable, 0.1}},
  };
#ifdef VX_HEAP_HOOKS
  ASSERT_TRUE(HeapPeak::counts());
#endif
  if (HeapPeak::counts()) {  // the count sees a block allocated
    const HeapPeak heap;
    const QByteArray block(4 << 20, 'x');
    EXPECT_GE(heap.peak(), 4 << 20);
  }
  const QSize box(160, 160);
  for (const testsupport::PictureShape& shape : testsupport::pictureShapes()) {
    SCOPED_TRACE(shape.name);
    EXPECT_EQ(expected.count(shape.name), 1u);
    if (expected.count(shape.name) != 1) continue;
    const Expected& e = expected.at(shape.name);
    for (const PictureFit fit : {PictureFit::Cover, PictureFit::Contain}) {
      SCOPED_TRACE(fit == PictureFit::Cover ? "covered" : "contained");
      const Decode d = decode(shape.bytes, box, fit);
      EXPECT_EQ(d.picture.fault, e.fault) << d.picture.detail.toStdString();
      EXPECT_EQ(d.picture.image.isNull(), shape.shown == false);
      if (HeapPeak::counts()) {
        EXPECT_LE(d.peakMb, e.mostMb);
      }
      if (!shape.shown) continue;
      const QImage& image = d.picture.image;
      if (fit == PictureFit::Cover) {
        // The middle of the picture, whatever its shape: green.
        EXPECT_EQ(image.size(), box);
        if (image.size() != box) continue;
        EXPECT_TRUE(near(image.pixel(box.width() / 2, box.height() / 2), Qt::green));
      } else {
        EXPECT_TRUE(image.width() == box.width() || image.height() == box.height());
        EXPECT_LE(image.width(), box.width());
        EXPECT_LE(image.height(), box.height());
      }
    }
  }
}

TEST_F(ProductPicturesTest, APhotoCoversItsBoxWithItsMiddleCentred) {
  // Bands across the photo: red, green and blue, each a third of its width.
  const QImage bands = testsupport::bands(1200, 900);
  for (const QByteArray& bytes : {testsupport::encoded(bands, "JPG"), testsupport::encoded(bands, "PNG")}) {
    // A box wider than the photo takes all its width: red at its left end,
    // green in the middle, blue at its right end; a third of the box each.
    const QImage wide = ProductPictures::scaled(bytes, {600, 250}).image;
    ASSERT_EQ(wide.size(), QSize(600, 250));
    for (const auto& [x, colour] : {std::pair{10, Qt::red}, {190, Qt::red}, {210, Qt::green}, {390, Qt::green},
                                    {410, Qt::blue}, {590, Qt::blue}}) {
      EXPECT_TRUE(near(wide.pixel(x, 125), colour)) << x;
    }
    // A square box takes the middle 900 of the 1200 columns: 250 of them
    // red at its left, 400 green, 250 blue at its right.
    const QImage square = ProductPictures::scaled(bytes, {180, 180}).image;
    ASSERT_EQ(square.size(), QSize(180, 180));
    for (const auto& [x, colour] : {std::pair{3, Qt::red}, {45, Qt::red}, {55, Qt::green}, {124, Qt::green},
                                    {136, Qt::blue}, {176, Qt::blue}}) {
      EXPECT_TRUE(near(square.pixel(x, 90), colour)) << x;
    }
    // A box taller than the photo takes the middle 300 columns: all green.
    const QImage tall = ProductPictures::scaled(bytes, {100, 300}).image;
    ASSERT_EQ(tall.size(), QSize(100, 300));
    for (const QPoint p : {QPoint(1, 1), QPoint(98, 1), QPoint(1, 298), QPoint(98, 298), QPoint(50, 150)}) {
      EXPECT_TRUE(near(tall.pixel(p), Qt::green)) << p.x() << "," << p.y();
    }
  }
}

TEST_F(ProductPicturesTest, APictureNotShownIsLoggedWithItsProductOncePerRun) {
  QStringList lines;
  platform::setLogSink([&lines](const QString& line) { lines << line; });
  struct Restore {
    ~Restore() { platform::setLogSink({}); }
  } restore;
  const QByteArray huge = testsupport::pngClaiming(testsupport::encoded(testsupport::bands(60, 40), "PNG"),
                                                   {60000, 60000});
  const QByteArray cut = testsupport::encoded(testsupport::bands(600, 400), "JPG").first(2000);
  const auto look = ui::PictureLook::single(platform::Icons::ImageMissing, Qt::lightGray, Qt::darkGray, 16);
  const auto shown = [&](const QByteArray& bytes, const QString& product, int side) {
    auto view = std::unique_ptr<ui::PictureView>(ui::productPicture(bytes, product, side, side, 6, look));
    view->show();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !view->isLoading(); }));
    view->repaint();
    EXPECT_TRUE(view->isBroken());
    return view;
  };
  const auto about = [&](const QString& product) {
    return lines.filter(QStringLiteral("producto ") + product + QStringLiteral(" no se muestra"));
  };

  // A product's box built, repainted, built again at its size (from the
  // cache) and at another size (decoded again), then rebuilt after the
  // first is gone, as a list read again does: one line.
  auto first = shown(huge, QStringLiteral("LOG-HUGE"), 40);
  auto again = shown(huge, QStringLiteral("LOG-HUGE"), 40);
  auto larger = shown(huge, QStringLiteral("LOG-HUGE"), 64);
  first.reset();
  again.reset();
  shown(huge, QStringLiteral("LOG-HUGE"), 40);
  ASSERT_EQ(about(QStringLiteral("LOG-HUGE")).size(), 1) << lines.join('\n').toStdString();
  EXPECT_TRUE(about(QStringLiteral("LOG-HUGE"))[0].contains(QStringLiteral("PNG de 60000x60000 px: demasiado grande")))
      << about(QStringLiteral("LOG-HUGE"))[0].toStdString();

  // Another product with the same picture, and one whose picture is cut short: a line each.
  shown(huge, QStringLiteral("LOG-OTHER"), 40);
  shown(cut, QStringLiteral("LOG-CUT"), 40);
  EXPECT_EQ(about(QStringLiteral("LOG-OTHER")).size(), 1);
  ASSERT_EQ(about(QStringLiteral("LOG-CUT")).size(), 1);
  EXPECT_TRUE(about(QStringLiteral("LOG-CUT"))[0].contains(QStringLiteral("JPEG de 600x400 px incompleta")));
  EXPECT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
}

}  // namespace
