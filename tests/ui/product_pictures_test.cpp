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

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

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
    const char* words = "";  // what the log says of it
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
      {"JPEG claiming 65000x65000", {PictureFault::TooLarge, 0.1, "(99 millones de bloques; se admiten 6 millones)"}},
      {"truncated JPEG 1200x900", {PictureFault::Incomplete, 0.1}},
      {"truncated PNG 600x400", {PictureFault::Incomplete, 0.1}},
      {"not a picture", {PictureFault::Unreadable, 0.1}},
      {"photo JPEG 1200x900", {PictureFault::None, 0.5}},
      {"photo PNG 1200x900", {PictureFault::None, 1}},
      {"progressive JPEG 1200x900", {PictureFault::None, 1200 * 900 * 3 / kMb + 1}},  // coefficients, 4:2:0
      {"progressive JPEG claiming 8000x8000", {PictureFault::Incomplete, 0.1}},
      {"progressive JPEG sampled 0x0", {PictureFault::Unreadable, 0.1, "muestreo de color no válido"}},
      {"JPEG of five colours", {PictureFault::Unreadable, 0.1, "una imagen JPEG que este programa no lee"}},
      {"arithmetic-coded JPEG",
       {PictureFault::Unreadable, 0.1, "con codificación aritmética: una imagen JPEG que este programa no lee"}},
      {"PNG claiming 9000x9000", {PictureFault::TooLarge, 0.1}},
      {"palette PNG 60x40", {PictureFault::None, 1}},
      {"palette PNG claiming 8000x8000", {PictureFault::TooLarge, 0.1}},
      {"16-bit PNG 1200x900", {PictureFault::None, 1}},  // scaled row by row (decoded whole: 8 bytes a pixel)
      {"GIF 120x90", {PictureFault::None, 1}},
      {"truncated GIF 120x90", {PictureFault::Incomplete, 0.1}},
      {"GIF claiming 60000x60000", {PictureFault::TooLarge, 0.1}},
      {"GIF frame of 60000x600 on 120x90", {PictureFault::TooLarge, 0.1}},
      {"GIF of an empty screen", {PictureFault::Unreadable, 0.1}},
      {"BMP 120x90", {PictureFault::None, 1}},
      {"truncated BMP 120x90", {PictureFault::Incomplete, 0.1}},
      {"run-length BMP 120x90", {PictureFault::Unreadable, 0.1, "comprimida: una imagen BMP que este programa no lee"}},
      {"XPM 120x90", {PictureFault::Unreadable, 0.1, "no es una imagen JPEG, PNG, GIF o BMP"}},
      // Decoded whole, 132 MB.
      {"thin PNG 1000000x33", {PictureFault::TooLarge, 0.1, "demasiado grande ("}},
      // Drawn on a screen of 61 MB from a few bytes.
      {"GIF of 4000x4000 with a frame of 1x1", {PictureFault::Incomplete, 0.1, "incompleta"}},
      // libjpeg walks every block for each of the 2000 scans (a minute's
      // work): read from its scans of block means (two bytes a block).
      {"progressive JPEG 1200x900, last scan 2000 times", {PictureFault::None, 0.5}},
      // Its scan of block means 2000 times: 50 million blocks.
      {"progressive JPEG 1200x900, first scan 2000 times",
       {PictureFault::TooLarge, 0.1, "demasiado costosa de decodificar (2010 pasadas sobre 51 millones de bloques"}},
      // libjpeg skips the byte and reads every scan after it.
      {"progressive JPEG 1200x900, a stray byte, first scan 2000 times",
       {PictureFault::TooLarge, 0.1, "demasiado costosa de decodificar ("}},
  };
  // Shapes whose whole fits the box where their middle does not: scaled
  // row by row (Qt's sums, 16 bytes a pixel of a row, its rows and libpng's).
  const std::map<std::string, Expected> contained = {
      {"thin PNG 1000000x33", {PictureFault::None, 1000000 * 32 / kMb + 1}},
  };
  // Counted in every build (the sanitizers' hooks, the program's own
  // allocator on Linux, the C runtime's imports on Windows): a block of Qt's,
  // and one of libjpeg's (its coefficients, allocated in the plugin).
  ASSERT_TRUE(HeapPeak::counts());
  {
    const HeapPeak heap;
    const QByteArray block(4 << 20, 'x');
    EXPECT_GE(heap.peak(), 4 << 20);
  }
  {
    const QByteArray progressive = testsupport::encoded(testsupport::bands(1200, 900), "JPG", -1, true);
    const HeapPeak heap;
    QImage::fromData(progressive);
    EXPECT_GE(heap.peak(), 1200 * 900 * 3);
  }
  const QSize box(160, 160);
  for (const testsupport::PictureShape& shape : testsupport::pictureShapes()) {
    SCOPED_TRACE(shape.name);
    EXPECT_EQ(expected.count(shape.name), 1u);
    if (expected.count(shape.name) != 1) continue;
    for (const PictureFit fit : {PictureFit::Cover, PictureFit::Contain}) {
      SCOPED_TRACE(fit == PictureFit::Cover ? "covered" : "contained");
      const bool otherwise = fit == PictureFit::Contain && contained.count(shape.name) == 1;
      const Expected& e = otherwise ? contained.at(shape.name) : expected.at(shape.name);
      const bool shown = e.fault == PictureFault::None;
      const Decode d = decode(shape.bytes, box, fit);
      EXPECT_EQ(d.picture.fault, e.fault) << d.picture.detail.toStdString();
      EXPECT_TRUE(d.picture.detail.contains(QString::fromUtf8(e.words))) << d.picture.detail.toStdString();
      EXPECT_EQ(d.picture.image.isNull(), !shown);
      EXPECT_LE(d.peakMb, e.mostMb);
      if (!shown) continue;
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

TEST_F(ProductPicturesTest, AProgressivePhotoBeyondLibjpegsMemoryIsReadFromItsMeans) {
  // A progressive photo of 24 megapixels: libjpeg would keep 69 MB of its
  // coefficients to decode it at a quarter for the order area's detail.
  const QByteArray bytes = testsupport::encoded(testsupport::bands(6000, 4000), "JPG", -1, true);
  for (const QSize box : {QSize(1200, 900), QSize(160, 160)}) {
    const Decode d = decode(bytes, box, PictureFit::Cover);
    ASSERT_FALSE(d.picture.broken()) << d.picture.detail.toStdString();
    ASSERT_EQ(d.picture.image.size(), box);
    EXPECT_LE(d.peakMb, 1 + 6000.0 * 4000 / 64 * 1.5 * 2 / kMb + 750.0 * 500 * 4 * 2 / kMb + box.width() * box.height() * 4 * 3 / kMb);
    // A third of the box red at its left, green, blue at its right.
    const QImage& image = d.picture.image;
    const int y = box.height() / 2;
    EXPECT_TRUE(near(image.pixel(box.width() / 20, y), Qt::red));
    EXPECT_TRUE(near(image.pixel(box.width() / 2, y), Qt::green));
    EXPECT_TRUE(near(image.pixel(box.width() - 1 - box.width() / 20, y), Qt::blue));
  }
}

// A progressive JPEG of 160x96, a gradient, with a restart marker every
// three blocks (jpegtran -progressive -restart 3B): Qt's writer puts none.
const QByteArray& restartsJpeg() {
  static const QByteArray bytes = QByteArray::fromBase64(
    "/9j/4AAQSkZJRgABAQEAYABgAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAoMDAsKCwsNDhIQDQ4RDgsLEBYQERMU"
    "FRUVDA8XGBYUGBIUFRT/2wBDAQMEBAUEBQkFBQkUDQsNFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQU"
    "FBQUFBQUFBT/wgARCABgAKADASIAAhEBAxEB/8QAGQABAQADAQAAAAAAAAAAAAAAAwIFBgcE/8QAGgEBAQEBAQEBAAAAAAAAAAAA"
    "BQMGBAcIAv/dAAQAA//aAAwDAQACEAMQAAAB6sFj4trYGhQhAWKEP//Q28aHDMwFihCBoUYf/9H0DQ89IGhQhA0KEf/SwA0GoP7w"
    "ND877mQsEYf/090GhwDcDQoRgaFCH//U9o0PBeBsEIQNCjD/1cKNhouGBoUI94Cw+d9z/9beRofOnpCwQhA0KEP/18mFgV1QNghC"
    "QsEYf//QxQ2DnJIWCEYGwQh//9HfwsPM9DIWCEJCwQh//9LMBYCdkhYIRkLBCH//0/AFgrzyFghCBsEYf//U0kLD0YPvAWPzvuYC"
    "wQh//9XOhY53vgLBCEjQoQ//1vKFh3ykaFCEBYIQ/9fThod+LAWCEO8DQ/O+6//Q2ILHLJQNCjCBoUIf/9Ehoej8QNChGBoEIf/S"
    "1MaHckQNAhCRoUIf/8QAFRABAQAAAAAAAAAAAAAAAAAAAQD/2gAIAQEAAQUCWZv/0GWb/9Flm//SZm//01mb/9Rlm//VZZb/1mZv"
    "/9dmb//QZm//0WZv/9Jllv/TZlv/1Fmb/9VZZv/WZZv/12Zv/9Bmb//RWZv/0mZv/9NmW//UZm//1Vmb/9Zmb//XZlv/0GZv/9Fm"
    "b//SZZv/02Zv/9RmW//VZm//1lmb/9dlm//QZZb/0WZb/9Jmb//TZZv/1GZv/9VmW//WWZv/11mb/9Bmb//RZm//0mZb/9Nmb//U"
    "WWb/1WZv/9ZmW//XZm//0GZv/9Flm//SZm//02Zv/9Rmb//VZZv/1mZv/9dmW//QWZv/0WZv/9Jlm//TZm//1GZv/9VZm//WZZv/"
    "12WW/9BmW//RZm//0lmb/9NmW//UZm//1WZv/9Zlm//XZm//0GZv/9Fmb//SWZv/01mb/9RmW//VZm//1lmb/8QAFREBAQAAAAAA"
    "AAAAAAAAAAAAAQD/2gAIAQMBAT8BWWW//9BZZb//0Vllv//SWWW//9NZZb//1Fllv//VWWW//9ZZZb//11llv//QWWW//9FZZb//"
    "0lllv//TWWW//9RZZb//1Vllv//WWWW//9dZZb//0Fllv//RWWW//9JZZb//xAAVEQEBAAAAAAAAAAAAAAAAAAACAP/aAAgBAgEB"
    "PwEGBgb/0AYGBv/RBgYG/9IGBgb/0wYGBv/UBgYG/9UGBgb/1gYGBv/XBgYG/9AGBgb/0QYGBv/SBgYG/9MGBgb/1AYGBv/VBgYG"
    "/9YGBgb/1wYGBv/QBgYG/9EGBgb/0gYGBv/EABQQAQAAAAAAAAAAAAAAAAAAABD/2gAIAQEABj8Cf//Qf//Rf//Sf//Tf//Uf//V"
    "f//Wf//Xf//Qf//Rf//Sf//Tf//Uf//Vf//Wf//Xf//Qf//Rf//Sf//Tf//Uf//Vf//Wf//Xf//Qf//Rf//Sf//Tf//Uf//Vf//W"
    "f//Xf//Qf//Rf//Sf//Tf//Uf//Vf//Wf//Xf//Qf//Rf//Sf//Tf//Uf//Vf//Wf//Xf//Qf//Rf//Sf//Tf//Uf//Vf//Wf//X"
    "f//Qf//Rf//Sf//Tf//Uf//Vf//Wf//Xf//Qf//Rf//Sf//Tf//Uf//Vf//Wf//Xf//Qf//Rf//Sf//Tf//Uf//Vf//Wf//EABYQ"
    "AQEBAAAAAAAAAAAAAAAAAAEAEP/aAAgBAQABPyGnK//QeTv/0Vk7/9Jynf/TpSv/1Hkr/9VbX//WUp3/13Kd/9Bzlf/Rc5X/0ntf"
    "/9NSy//Upyv/1cp3/9ZZO//XUp3/0HOd/9GnO//Sc53/01LL/9Rynf/Vpyv/1nOV/9dTy//QUp3/0XKV/9J5K//TU53/1FLL/9VT"
    "nf/WpSv/13kr/9BbX//Rcsv/0nOV/9N5K//UU53/1VLL/9alO//Xpyv/0HOd/9FTnf/SU8v/03KV/9TKV//Vc53/1nLL/9dylf/Q"
    "c53/0Xk7/9JTnf/Tcp3/1HOV/9V5O//WU53/11LL/9ClO//Rc5X/0nk7/9NSnf/UcpX/1aU7/9Z5K//Xe1//0FLL/9Fylf/Spzv/"
    "01PL/9RSnf/Vcp3/1nkr/9dznf/Qc53/0XKd/9KlO//Tpyv/1HPL/9VTnf/WpTv/2gAMAwEAAgADAAAAEOae/wD/0Kuqf//RJrK/"
    "/9K64H//076Pv//Uq3r/AP/VxqW//9a1W3//10tAf//Q1A2//9FRZf8A/9J1Rz//01n9f//UUQ8//9VH8v8A/9bQhf8A/9cter//"
    "0OqSf//RrKu//9Ii0v8A/8QAFBEBAAAAAAAAAAAAAAAAAAAAEP/aAAgBAwEBPxBq/9Bq/9Fq/9Jq/9Nq/9Rq/9Vq/9Zq/9dq/9Bq"
    "/9Fq/9Jq/9Nq/9Rq/9Vq/9Zq/9dq/9Bq/9Fq/9Jq/8QAFBEBAAAAAAAAAAAAAAAAAAAAEP/aAAgBAgEBPxBq/9Bq/9Fq/9Jq/9Nq"
    "/9Rq/9Vq/9Zq/9dq/9Bq/9Fq/9Jq/9Nq/9Rq/9Vq/9Zq/9dq/9Bq/9Fq/9Jq/8QAFxABAQEBAAAAAAAAAAAAAAAAEDEAYf/aAAgB"
    "AQABPxBH/9Dqj//Rcf/SXf/TT//UU//VcP/Wff/XXf/QFvv/0Vf/0lD/03z/1Ef/1UH/1nH/133/0FX/0UX/0lX/0z6b/9Rd/9VH"
    "/9aq/wD/17qf/9B9/9Ee+//SU//Tdf/UfP/Vdf/WT//XU//Q301N/9Fc/9JX/9NT/9R1/9V8/9ZN/9dH/9BV/9G6v//SdP/TX//U"
    "Q//VVf/WXP/XX//QVf/RUf/Sdf/TXf/UV//VUf/W3Uf/193D/9BN/9FX/9JR/9N9/9Rf/9VN/9ZT/9dQ/9B8/9Gr/wD/0kX/03T/"
    "1H3/1V3/1lP/11X/0FX/0c3H/9JN/9NH/9RU/9V1/9ZN/9k=");
  return bytes;
}

TEST_F(ProductPicturesTest, AProgressivePhotoReadFromItsMeansIsLibjpegsEighth) {
  // A photo's smooth colours, and a disc: what libjpeg makes of it at an
  // eighth of its size, and what its means make, alike pixel by pixel.
  QImage photo(1200, 904, QImage::Format_RGB32);  // an eighth: 150x113
  {
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 1200, 904);
    sky.setColorAt(0, QColor(250, 200, 40));
    sky.setColorAt(1, QColor(20, 60, 200));
    painter.fillRect(photo.rect(), sky);
    painter.setBrush(QColor(200, 30, 120));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(600, 452), 300, 200);
  }
  for (const QByteArray& bytes : {testsupport::encoded(photo, "JPG", 90, true),
                                  testsupport::encoded(photo.convertToFormat(QImage::Format_Grayscale8), "JPG", 90, true),
                                  restartsJpeg()}) {
    SCOPED_TRACE(bytes.size());
    const QSize eighthSize = QImage::fromData(bytes).size() / 8;
    const QImage means = ProductPictures::scaled(bytes, eighthSize, PictureFit::Contain).image;
    ASSERT_EQ(means.size(), eighthSize);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader libjpeg(&buffer, "jpeg");
    libjpeg.setScaledSize(eighthSize);
    const QImage eighth = libjpeg.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(eighth.size(), means.size());
    double difference = 0;
    int most = 0;
    for (int y = 0; y < eighth.height(); ++y) {
      for (int x = 0; x < eighth.width(); ++x) {
        const QRgb a = means.pixel(x, y);
        const QRgb b = eighth.pixel(x, y);
        for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
          difference += std::abs(d);
          most = std::max(most, std::abs(d));
        }
      }
    }
    // Alike but where the colours change, which libjpeg smooths where they
    // are sampled at half the size and the means take as they are.
    EXPECT_LE(difference / (3.0 * eighth.width() * eighth.height()), 3.0);
    EXPECT_LE(most, 96);
  }
}

TEST_F(ProductPicturesTest, ADecodeBeyondItsTimeIsCutOffAndShowsThePlaceholder) {
  // No CPU time at all: every decoder finds no bytes past its first read.
  ProductPictures::setDecodeCpu(std::chrono::nanoseconds(0));
  struct Restore {
    ~Restore() { ProductPictures::setDecodeCpu(ProductPictures::kDecodeCpu); }
  } restore;
  const QImage bands = testsupport::bands(1200, 900);
  for (const QByteArray& bytes : {testsupport::encoded(bands, "JPG"), testsupport::encoded(bands, "PNG"),
                                  testsupport::encoded(bands, "JPG", -1, true)}) {
    const ScaledPicture picture = ProductPictures::scaled(bytes, {400, 400});
    EXPECT_EQ(picture.fault, PictureFault::TooLarge);
    EXPECT_TRUE(picture.detail.contains(QStringLiteral("se cortó al pasar de 0 ms de CPU"))) << picture.detail.toStdString();
  }
  // Its time back: shown.
  ProductPictures::setDecodeCpu(ProductPictures::kDecodeCpu);
  EXPECT_FALSE(ProductPictures::scaled(testsupport::encoded(bands, "JPG"), {400, 400}).broken());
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
