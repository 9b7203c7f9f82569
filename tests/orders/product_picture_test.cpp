// The products' pictures: decoded off the UI thread at the size of the box
// that shows them, kept at that size only, and decoded once for the boxes
// that show them again.
#include "order_area_data.h"
#include "orders_fixture.h"
#include "screen_finder.h"

#include "db/product_image.h"
#include "orders/order_controller.h"
#include "orders/order_screen.h"
#include "orders/products_flow_controller.h"
#include "orders/products_flow_screen.h"
#include "orders/screen_parts.h"
#include "platform/service_locator.h"
#include "ui/product_pictures.h"
#include "support/recording_fakes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

namespace orderstest {
namespace {

using ui::PictureView;
using ui::ProductPictures;
using testsupport::waitUntil;

// A photo of `width` by `height` in three upright bands, red, green and blue:
// a box cut from its middle shows green.
QByteArray photo(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, width / 3, height, Qt::red);
  painter.fillRect(width / 3, 0, width - 2 * (width / 3), height, Qt::green);
  painter.fillRect(width - width / 3, 0, width / 3, height, Qt::blue);
  painter.end();
  return pngBytes(image);
}

class ProductPictureTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    ProductPictures::clearCache();
    ProductPictures::setDecodeHook([this] {
      const std::lock_guard<std::mutex> locked(_lock);
      _threads.push_back(QThread::currentThread());
    });
  }
  void TearDown() override {
    ProductPictures::waitForDecodes();
    ProductPictures::setDecodeHook({});
    ProductPictures::clearCache();
    OrdersTest::TearDown();
  }
  int decodes() {
    const std::lock_guard<std::mutex> locked(_lock);
    return static_cast<int>(_threads.size());
  }
  bool onTheUiThread() {
    const std::lock_guard<std::mutex> locked(_lock);
    for (QThread* thread : _threads) {
      if (thread == QCoreApplication::instance()->thread()) return true;
    }
    return false;
  }
  // The box's pixels on this screen.
  static QSize pixels(const QWidget& view, int side) {
    const int device = int(std::ceil(side * view.devicePixelRatioF()));
    return {device, device};
  }
  void setPicture(qint64 number, const QByteArray& bytes) {
    database->upsert(database->archivo(), db::ProductImage::companion("001", number, bytes));
  }

 protected:
  std::mutex _lock;
  std::vector<QThread*> _threads;
};

TEST_F(ProductPictureTest, APageShowsItsRowsAtOnceItsPicturesFillInAndAReplacedPageStopsDecoding) {
  // Every decode waits at a gate until the test opens it.
  std::promise<void> gate;
  const std::shared_future<void> opened = gate.get_future().share();
  struct Opener {
    std::promise<void>& gate;
    bool done = false;
    void open() {
      if (!std::exchange(done, true)) gate.set_value();
    }
    ~Opener() { open(); }  // a failed step leaves no decode waiting
  } opener{gate};
  ProductPictures::setDecodeHook([this, opened] {
    {
      const std::lock_guard<std::mutex> locked(_lock);
      _threads.push_back(QThread::currentThread());
    }
    opened.wait();
  });

  addCustomer("0911");
  const int count = 12;
  for (int i = 0; i < count; ++i) {
    const QString code = QString("P%1").arg(i, 2, 10, QChar('0'));
    addProduct(code, 1);
    setPicture(100 + i, photo(300 + i, 200));
    database->rawExecute("UPDATE productos SET archivo_imagen = ? WHERE producto = ?", {qint64(100 + i), code});
  }
  setPicture(99, QByteArray("no es una imagen"));
  database->rawExecute("UPDATE productos SET archivo_imagen = 99 WHERE producto = 'P00'");
  auto& flow = orders::ProductsFlowController::registered();
  runTask(flow.init(api, nullptr, database));
  orders::ProductsFlowScreen screen;
  screen.resize(480, 1600);
  screen.show();
  ASSERT_TRUE(waitUntil([&] { return !screen.isInitializing(); }));
  const auto rowPictures = [&] {
    std::vector<PictureView*> views;
    for (int i = 0; QWidget* row = findVisible<QWidget>(QString("ordersProductRow%1").arg(i).toLatin1().constData());
         ++i) {
      views.push_back(row->findChild<PictureView*>());
    }
    return views;
  };

  // The rows come while no picture is decoded yet, each box waiting for its own.
  auto choosing = flow.seleccionarCliente(flow.clientes().at(0));
  ASSERT_TRUE(waitUntil([&] { return !flow.isLoadingProductos() && rowPictures().size() == size_t(count); }));
  for (PictureView* view : rowPictures()) {
    EXPECT_FALSE(view->hasPicture());
    EXPECT_TRUE(view->isLoading());
  }
  // The pictures' two threads each hold one decode; the rest wait their turn.
  ASSERT_TRUE(waitUntil([&] { return decodes() == 2; }));

  // Another search replaces the page before the gate opens: the decodes of
  // the rows gone never run, the new row's does.
  screen.findChild<QLineEdit*>("ordersProductSearch")->setText("P11");
  ASSERT_TRUE(waitUntil([&] { return !flow.isLoadingProductos() && rowPictures().size() == 1; }));
  opener.open();
  ASSERT_TRUE(waitUntil([&] { return rowPictures().size() == 1 && rowPictures()[0]->hasPicture(); }));
  ProductPictures::waitForDecodes();
  EXPECT_LE(decodes(), 3);
  EXPECT_FALSE(onTheUiThread());
  EXPECT_EQ(rowPictures()[0]->pictureSize(), pixels(*rowPictures()[0], orders::ProductsFlowScreen::kPictureSide));
  // The middle of the photo, scaled to cover the box.
  const QImage shown = rowPictures()[0]->grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::green));

  // Back to the whole list: the pictures decoded fill in, and bytes that are
  // no picture show as such.
  screen.findChild<QLineEdit*>("ordersProductSearch")->clear();
  ASSERT_TRUE(waitUntil([&] {
    const std::vector<PictureView*> views = rowPictures();
    return views.size() == size_t(count) &&
           std::none_of(views.begin(), views.end(), [](PictureView* v) { return v->isLoading(); });
  }));
  EXPECT_TRUE(rowPictures()[0]->isBroken());
  EXPECT_EQ(rowPictures()[0]->accessibleName(), "Sin imagen");
  EXPECT_TRUE(rowPictures()[1]->hasPicture());
  EXPECT_FALSE(onTheUiThread());
}

TEST_F(ProductPictureTest, APictureCoversItsBoxOrFitsInsideIt) {
  const QByteArray wide = photo(1200, 900);
  struct Case {
    QSize box;
    ui::PictureFit fit;
    QSize expected;
  };
  const Case cases[] = {
      {{600, 250}, ui::PictureFit::Cover, {600, 250}},
      {{600, 250}, ui::PictureFit::Contain, {333, 250}},
      {{134, 300}, ui::PictureFit::Contain, {134, 100}},
      {{2400, 1000}, ui::PictureFit::Contain, {1333, 1000}},  // a small picture grows to its box
  };
  for (const Case& c : cases) {
    const ui::ScaledPicture picture = ProductPictures::prepare(wide, c.box, c.fit);
    EXPECT_EQ(picture.image.size(), c.expected) << c.box.width() << "x" << c.box.height();
    // The middle band is green whichever way the box takes it.
    EXPECT_EQ(QColor(picture.image.pixel(picture.image.width() / 2, picture.image.height() / 2)), QColor(Qt::green));
  }
  // One box, two fits: two pictures kept.
  EXPECT_EQ(ProductPictures::cached(wide, {600, 250}, ui::PictureFit::Contain)->image.size(), QSize(333, 250));
  EXPECT_EQ(ProductPictures::cached(wide, {600, 250}, ui::PictureFit::Cover)->image.size(), QSize(600, 250));
}

TEST_F(ProductPictureTest, TwoPicturesOfOneLengthAlikeAtBothEndsAreNeverTakenForEachOther) {
  // Uncompressed, of one size: one length and one header; a white border
  // far wider than a few kilobytes at the top and the bottom, and a band of
  // its own colour between.
  const auto framed = [](const QColor& band) {
    QImage image(120, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 80, 120, 80, band);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
  };
  const QByteArray red = framed(Qt::red);
  const QByteArray blue = framed(Qt::blue);
  ASSERT_EQ(red.size(), blue.size());
  ASSERT_EQ(red.first(8192), blue.first(8192));
  ASSERT_EQ(red.last(8192), blue.last(8192));

  const QSize box(40, 40);
  const auto middle = [&](const ui::ScaledPicture& picture) {
    return QColor(picture.image.pixel(box.width() / 2, box.height() / 2));
  };
  EXPECT_EQ(middle(ProductPictures::prepare(red, box)), QColor(Qt::red));
  EXPECT_FALSE(ProductPictures::cached(blue, box).has_value());
  EXPECT_EQ(middle(ProductPictures::prepare(blue, box)), QColor(Qt::blue));
  ASSERT_TRUE(ProductPictures::cached(red, box).has_value());
  EXPECT_EQ(middle(*ProductPictures::cached(red, box)), QColor(Qt::red));
  EXPECT_EQ(decodes(), 2);
}

TEST_F(ProductPictureTest, ABoxDecodesOffTheUiThreadAtItsSizeOnceForEveryBoxOfThatSize) {
  const QByteArray large = photo(2400, 1600);
  const auto box = [](const QByteArray& bytes, int side) {
    auto* view = ui::productPicture(bytes, QStringLiteral("P-%1").arg(side), side, side, 6, orders::plainPictureLook(0.6));
    view->show();
    return std::unique_ptr<PictureView>(view);
  };
  auto first = box(large, 48);
  EXPECT_FALSE(first->hasPicture());  // on its way
  EXPECT_TRUE(first->isLoading());
  ASSERT_TRUE(waitUntil([&] { return first->hasPicture(); }));
  EXPECT_EQ(first->pictureSize(), pixels(*first, 48));
  EXPECT_EQ(decodes(), 1);
  EXPECT_FALSE(onTheUiThread());

  // The same picture in another box of the same size (a line card built
  // again): from the cache, at once.
  auto again = box(large, 48);
  EXPECT_TRUE(again->hasPicture());
  EXPECT_EQ(decodes(), 1);

  // A box resized while its decode is on its way ends at its new size.
  auto resized = box(photo(2400, 1601), 40);
  resized->setFixedSize(64, 64);
  ASSERT_TRUE(waitUntil([&] { return resized->pictureSize() == pixels(*resized, 64); }));
  EXPECT_FALSE(resized->isLoading());

  // A box gone before its picture is decoded is left alone (its decode is
  // dropped when its turn had not come yet, else it ends unseen).
  box(photo(2400, 1602), 48).reset();
  ProductPictures::waitForDecodes();
  QCoreApplication::processEvents();
  EXPECT_FALSE(onTheUiThread());
}

TEST_F(ProductPictureTest, TheOrderScreenDecodesALinesPictureOnceWhateverTheOtherLinesDo) {
  seedOrderArea(*database, true);
  auto navigator = useRecordingNavigator();
  auto& flow = orders::ProductsFlowController::registered();
  auto& order = orders::OrderController::registered();
  chooseCustomer(flow, "0911");
  order.setApiService(api);
  const auto product = [&](const char* code) {
    for (const auto& p : flow.productos()) {
      if (p.producto == code) return p;
    }
    ADD_FAILURE() << code;
    return orders::Product{};
  };
  runTask(order.addProductToOrder(product("A001")));
  runTask(order.addProductToOrder(product("B002")));
  const int listed = decodes();  // the list's page, at the list's size
  auto* screen = new orders::OrderScreen();
  auto pushed = navigator->push(screen, "order");
  screen->resize(1280, 720);
  screen->show();
  const auto lineViews = [&] {
    std::vector<PictureView*> views;
    for (PictureView* v : screen->findChildren<PictureView*>()) {
      if (v->isVisible()) views.push_back(v);
    }
    return views;
  };
  const auto allShown = [&](size_t count) {
    const std::vector<PictureView*> views = lineViews();
    return views.size() == count &&
           std::all_of(views.begin(), views.end(), [](PictureView* v) { return v->hasPicture(); });
  };
  ASSERT_TRUE(waitUntil([&] { return allShown(2); }));
  EXPECT_EQ(decodes(), listed + 2);

  // A line added, then one taken away: the screen is built again, and only
  // the new line's picture is decoded.
  runTask(order.addProductToOrder(product("C003")));
  ASSERT_TRUE(waitUntil([&] { return allShown(3); }));
  EXPECT_EQ(decodes(), listed + 3);
  order.removeProductFromOrder(product("A001"));
  ASSERT_TRUE(waitUntil([&] { return allShown(2); }));
  EXPECT_EQ(decodes(), listed + 3);
  EXPECT_FALSE(onTheUiThread());
  navigator->pop();
  order.clearOrder();
}

}  // namespace
}  // namespace orderstest
