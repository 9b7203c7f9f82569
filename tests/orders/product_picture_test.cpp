// The products' pictures: decoded off the UI thread at the size of the box
// that shows them, kept at that size only, and decoded once for the boxes
// that show them again.
#include "order_area_data.h"
#include "orders_fixture.h"

#include "db/product_image.h"
#include "orders/order_controller.h"
#include "orders/order_screen.h"
#include "orders/product_picture.h"
#include "orders/products_flow_controller.h"
#include "orders/screen_parts.h"
#include "platform/service_locator.h"
#include "support/recording_fakes.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace orderstest {
namespace {

using orders::PictureView;
using orders::ProductPictures;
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

 private:
  std::mutex _lock;
  std::vector<QThread*> _threads;
};

TEST_F(ProductPictureTest, AProductsPageDecodesItsRowsPicturesOnItsWorkerAndTheRowsShowThemAtOnce) {
  addCustomer("0911");
  for (const char* code : {"A", "B", "C"}) addProduct(code, 1);
  setPicture(7, photo(1200, 600));
  setPicture(8, QByteArray("no es una imagen"));
  database->rawExecute("UPDATE productos SET archivo_imagen = 7 WHERE producto = 'A'");
  database->rawExecute("UPDATE productos SET archivo_imagen = 8 WHERE producto = 'B'");
  orders::ProductsFlowController flow;
  runTask(flow.init(api, nullptr, database));
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  ASSERT_EQ(flow.productos().size(), 3u);
  EXPECT_EQ(decodes(), 2);  // the two with bytes, with the page
  EXPECT_FALSE(onTheUiThread());

  // The rows are built from what the page decoded: no decode more, none on
  // the UI thread, each shown with its row.
  const int side = ProductPictures::kListSide;
  std::vector<std::unique_ptr<PictureView>> rows;
  for (const orders::Product& product : flow.productos()) {
    rows.emplace_back(orders::productPicture(product.imagenBlob, side, side, 8, orders::plainPictureLook(0.5)));
    rows.back()->show();
  }
  EXPECT_TRUE(rows[0]->hasPicture());
  EXPECT_EQ(rows[0]->pictureSize(), pixels(*rows[0], side));  // never the photo's 1200 by 600
  EXPECT_FALSE(rows[0]->isLoading());
  EXPECT_TRUE(rows[1]->isBroken());
  EXPECT_EQ(rows[1]->accessibleName(), "Sin imagen");
  EXPECT_FALSE(rows[2]->hasPicture());
  EXPECT_FALSE(rows[2]->isLoading());
  EXPECT_EQ(decodes(), 2);
  // The middle of the photo, scaled to cover the box.
  const QImage shown = rows[0]->grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::green));
}

TEST_F(ProductPictureTest, ABoxDecodesOffTheUiThreadAtItsSizeOnceForEveryBoxOfThatSize) {
  const QByteArray large = photo(2400, 1600);
  const auto box = [](const QByteArray& bytes, int side) {
    auto* view = orders::productPicture(bytes, side, side, 6, orders::plainPictureLook(0.6));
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

  // A box gone before its picture is decoded is left alone.
  const QByteArray other = photo(2400, 1602);
  box(other, 48).reset();
  ASSERT_TRUE(waitUntil([&] { return ProductPictures::cached(other, pixels(*first, 48)).has_value(); }));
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
