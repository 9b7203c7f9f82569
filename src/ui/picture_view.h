#pragma once

#include "platform/icons.h"
#include "ui/product_pictures.h"

#include <QByteArray>
#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace ui {

// How a product's picture box looks without a picture.
struct PictureLook {
  platform::IconGlyph missing;    // no picture
  platform::IconGlyph broken;     // bytes that are not a picture
  QColor missingBackground;
  QColor brokenBackground;
  QColor missingColor;
  QColor brokenColor;
  double iconShare = 0.5;         // icon size as a share of the shorter side
  int iconSide = 0;               // the icon's side in pixels, when set (in place of the share)

  // One icon of `side` pixels in `color` on `background`, for a missing picture and for bytes that are none.
  static PictureLook single(platform::IconGlyph icon, const QColor& background, const QColor& color, int side) {
    return {.missing = icon, .broken = icon, .missingBackground = background, .brokenBackground = background,
            .missingColor = color, .brokenColor = color, .iconSide = side};
  }
};

// A product's picture in its box (rounded corners): covering it, cut to it,
// or whole inside it, else the look's icon on its background. The picture is
// decoded at the box's size and device pixel ratio off the UI thread
// (ProductPictures): at once from the cache when it was decoded before (and
// its bytes are short enough to be looked up on the UI thread), else the box
// shows the background until its decode ends. A box that goes before its
// decode's turn came cancels the decode, so that a list built again never
// decodes for the boxes it dropped. A picture that is not shown (no
// picture, cut short, too large) is logged with its product's code, once for
// each product in the run.
class PictureView : public QWidget {
  Q_OBJECT
 public:
  // `product`: the code of the product whose picture this is.
  PictureView(const std::optional<QByteArray>& bytes, const QString& product, int radius, PictureLook look,
              PictureFit fit = PictureFit::Cover, QWidget* parent = nullptr);
  ~PictureView() override;
  // The picture, decoded at the box's size, is shown.
  bool hasPicture() const { return !_picture.isNull(); }
  // The bytes were read and are no picture.
  bool isBroken() const { return _broken; }
  // The picture's decode is on its way.
  bool isLoading() const { return _loading; }
  // The pixels of the picture kept (the box's, once decoded; those inside it when contained).
  QSize pictureSize() const { return _picture.size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QSize devicePixels() const;
  // The pixels the picture kept takes in a box of `pixels`, and where.
  QRect placed(QSize pixels) const;
  // Asks for the picture at the box's current size.
  void request();
  void load(QSize pixels);
  void adopt(const ScaledPicture& picture);

  QByteArray _bytes;  // shared with the product, not copied
  QString _product;
  bool _hasBytes = false;
  PictureFit _fit;
  QSize _asked;     // the box's pixels the picture kept was asked for
  QImage _picture;  // for the box's pixels, or for the size before while a resize waits for its decode
  bool _broken = false;
  bool _loading = false;
  QFutureWatcher<ScaledPicture>* _decode = nullptr;  // the decode on its way, while _loading
  int _radius;
  PictureLook _look;
  QPixmap _shown;  // drawn for the current size
};

// A PictureView of a fixed size.
PictureView* productPicture(const std::optional<QByteArray>& bytes, const QString& product, int width, int height,
                            int radius, const PictureLook& look, PictureFit fit = PictureFit::Cover);

}  // namespace ui
