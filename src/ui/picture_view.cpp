/*
 * Draws a product's picture, or an icon in its place, in a rounded box from two layers: _picture,
 * the decoded image, and _shown, the finished pixmap that paints reuse. Resizes and stale paints
 * go through request(), which takes the picture from the cache or has load() start a decode; both
 * ways end in adopt(), which drops _shown and asks for a repaint. When a decode ends, request()
 * runs again to catch up with a size changed meanwhile.
 */
#include "ui/picture_view.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ui {

PictureView::PictureView(const std::optional<QByteArray>& bytes, const QString& product, int radius, PictureLook look,
                         PictureFit fit, QWidget* parent)
    : QWidget(parent),
      _product(product),
      _hasBytes(bytes && !bytes->isEmpty()),
      _fit(fit),
      _radius(radius),
      _look(std::move(look)) {
  if (_hasBytes) _bytes = *bytes;
  setAccessibleName(_hasBytes ? QStringLiteral("Imagen del producto") : QStringLiteral("Sin imagen"));
}

PictureView::~PictureView() {
  // Its turn on the pictures' threads is dropped when it has not come yet.
  if (_decode) _decode->future().cancel();
}

QSize PictureView::devicePixels() const {
  const qreal ratio = devicePixelRatioF();
  // Rounded up so that the pixmap reaches the box's edge: 101 wide at a ratio of 1.5 is 151.5, so
  // 152 pixels.
  return QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
}

void PictureView::request() {
  const QSize pixels = devicePixels();
  // Bytes once found broken are not tried again at another size, and one decode runs at a time.
  if (!_hasBytes || _broken || pixels.isEmpty() || (!_picture.isNull() && _asked == pixels) || _loading) {
    return;  // a decode on its way asks again at its end
  }
  // The cache key hashes every byte, so longer bytes are left to load(), whose decode looks in the
  // cache on its own thread.
  if (_bytes.size() <= ProductPictures::kQuickLookupBytes) {
    if (std::optional<ScaledPicture> found = ProductPictures::cached(_bytes, pixels, _fit)) {
      _asked = pixels;
      adopt(*found);
      return;
    }
  }
  load(pixels);
}

void PictureView::load(QSize pixels) {
  _loading = true;
  if (!_decode) {
    // A child: it goes with the box, and nothing of a box gone is touched.
    _decode = new QFutureWatcher<ScaledPicture>(this);
    connect(_decode, &QFutureWatcherBase::finished, this, [this] {
      // Cleared first, since request() below returns at once while it is set.
      _loading = false;
      if (_decode->future().resultCount() > 0) {
        // The size this decode was started for, not the box's present one: started at 100x100 and
        // resized to 200x200 meanwhile, it is adopted as 100x100 and request() then asks for
        // 200x200.
        _asked = _decode->property("asked").toSize();
        adopt(_decode->result());
      }
      request();  // resized meanwhile: the picture at the new size
    });
  }
  _decode->setProperty("asked", pixels);
  _decode->setFuture(ProductPictures::decode(_bytes, pixels, _fit));
}

void PictureView::adopt(const ScaledPicture& picture) {
  _picture = picture.image;
  _broken = picture.broken();
  if (_broken) {
    setAccessibleName(QStringLiteral("Sin imagen"));
    ProductPictures::reportFault(_product, picture);
  }
  _shown = QPixmap();
  update();
}

void PictureView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _shown = QPixmap();
  request();
}

QRect PictureView::placed(QSize pixels) const {
  if (_fit == PictureFit::Cover) return QRect(QPoint(0, 0), pixels);
  // Contained: the picture kept at the scale of the box it was made for, centred.
  QSize size = _picture.size();
  // Made for another size, it keeps its own ratio: 100x50 from a 100x100 box takes 200x100 in one
  // of 200x200, at (0, 50).
  if (_asked.isValid() && _asked != pixels) size = size.scaled(pixels, Qt::KeepAspectRatio);
  return QRect(QPoint((pixels.width() - size.width()) / 2, (pixels.height() - size.height()) / 2), size);
}

void PictureView::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = devicePixels().expandedTo(QSize(1, 1));
  if (_shown.isNull() || _shown.size() != pixels || _shown.devicePixelRatio() != ratio) {
    // Comes before the pixmap is made: a picture found in the cache is adopted here, which clears
    // _shown, and is drawn in this same pass.
    request();
    const int width = std::max(1, this->width());
    const int height = std::max(1, this->height());
    _shown = QPixmap(pixels);
    _shown.setDevicePixelRatio(ratio);
    _shown.fill(Qt::transparent);
    QPainter painter(&_shown);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(0, 0, width, height), _radius, _radius);
    painter.setClipPath(box);
    if (!_picture.isNull()) {
      // Only a small picture is ever scaled here: the one before a resize, until the new one comes.
      const QRect place = placed(pixels);
      QImage cover = _picture;
      if (cover.size() != place.size()) {
        // Fills the place, then trims the overflow evenly: 100x50 for a place of 100x100 grows to
        // 200x100 and loses 50 pixels on each side.
        cover = cover.scaled(place.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        cover = cover.copy((cover.width() - place.width()) / 2, (cover.height() - place.height()) / 2, place.width(),
                           place.height());
      }
      cover.setDevicePixelRatio(ratio);
      painter.drawImage(QPointF(place.x() / ratio, place.y() / ratio), cover);
    } else if (_hasBytes && !_broken) {
      painter.fillRect(QRect(0, 0, width, height), _look.missingBackground);  // its decode is on its way
    } else {
      painter.fillRect(QRect(0, 0, width, height), _broken ? _look.brokenBackground : _look.missingBackground);
      // A set side wins over the share: without one, a 60x40 box with a share of 0.5 gets an icon
      // of 20.
      const int side = _look.iconSide > 0 ? _look.iconSide
                                          : std::max(8, static_cast<int>(std::min(width, height) * _look.iconShare));
      const QPixmap icon = platform::Icons::pixmap(_broken ? _look.broken : _look.missing, side,
                                                   _broken ? _look.brokenColor : _look.missingColor);
      painter.drawPixmap((width - side) / 2, (height - side) / 2, icon);
    }
  }
  QPainter(this).drawPixmap(0, 0, _shown);
}

PictureView* productPicture(const std::optional<QByteArray>& bytes, const QString& product, int width, int height,
                            int radius, const PictureLook& look, PictureFit fit) {
  auto* view = new PictureView(bytes, product, radius, look, fit);
  view->setFixedSize(width, height);
  return view;
}

}  // namespace ui
